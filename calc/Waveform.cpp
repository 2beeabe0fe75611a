#include "calc/Waveform.h"

#include "calc/Evaluator.h"

#include <cmath>
#include <limits>

namespace {

// A value cut toward zero through a 64-bit integer; beyond that range it is no number at all.
int64_t truncated(long double value)
{
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    if (!(value > -limit - 1 && value < limit))
        throw EMathError(InvalidOperationText);
    return int64_t(value);
}

// 32-bit signed arithmetic that wraps around, as the table's integers always did.
int32_t wrap(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

int32_t magnitude(int32_t value)
{
    return value < 0 ? wrap(-int64_t(value)) : value;
}

// The other end of the phase plot: a quarter period on.
int quarterOn(int i)
{
    return i + 2048 <= WaveDivisor ? i + 2048 : i - 6143;
}

} // namespace

std::vector<long double> HarmonicSum(const std::array<Harmonic, 3> &harmonics)
{
    std::vector<long double> sum(WavePoints);
    for (int i = 0; i < WavePoints; ++i) {
        const long double t = (long double)i / WaveDivisor;
        long double s = 0;
        for (const Harmonic &h : harmonics) {
            const long double angle = TwoPiRounded * h.frequency * t;
            const long double trig = h.cosine ? cosl(angle) : sinl(angle);
            s += double(h.amplitude * trig);
        }
        sum[i] = s;
    }
    return sum;
}

double AutoscaleMaximum(const std::vector<long double> &sum, int32_t offset)
{
    long double maximum = 0;
    for (long double s : sum)
        maximum = std::max(maximum, fabsl(offset + (WaveMax - (long double)offset) * s));
    return double(maximum);
}

long double AutoscaleFactor(double maximum)
{
    if (maximum == 0)
        throw EMathError(DivisionByZeroText);
    return WaveMax / (long double)maximum;
}

bool ScaleHarmonics(const std::vector<long double> &sum, int32_t offset, long double scale, WaveTable &table)
{
    bool overflow = false;
    for (int i = 0; i < WavePoints; ++i) {
        const int32_t v = wrap(truncated(scale * ((WaveMax - (long double)offset) * sum[i])));
        table.SignedValues[i] = wrap(int64_t(offset) + v);
        table.RamValues[i] = wrap(int64_t(offset) + magnitude(v));
        overflow = overflow || table.RamValues[i] > WaveMax;
    }
    return overflow;
}

bool EvaluateExpressionTable(const QString &preparedExpression, WaveTable &table)
{
    Evaluator evaluator;
    bool overflow = false;
    for (int i = 0; i < WavePoints; ++i) {
        evaluator.XValue = i;
        const int32_t v = wrap(truncated(evaluator.Evaluate(preparedExpression))); // the low 32 bits
        table.SignedValues[i] = v;
        table.RamValues[i] = magnitude(v);
        overflow = overflow || table.RamValues[i] > WaveMax;
    }
    return overflow;
}

QList<QPoint> TableCurve(const WaveTable &table, int w, int h)
{
    QList<QPoint> points{QPoint(0, h / 2)};
    for (int i = 0; i < WavePoints; ++i)
        points << QPoint(i * w / WaveDivisor, h - wrap(int64_t(table.RamValues[i]) * h) / WaveMax);
    return points;
}

QList<QPoint> PhaseCurve(const WaveTable &table, int w, int h)
{
    QList<QPoint> points;
    for (int i = 0; i < WavePoints; ++i)
        points << QPoint(wrap(int64_t(table.SignedValues[i]) * w) / WaveDivisor + w / 2,
                         h / 2 - wrap(int64_t(table.SignedValues[quarterOn(i)]) * h) / WaveDivisor);
    return points;
}

QList<QPoint> AngleCurve(const WaveTable &table, int w, int h)
{
    QList<QPoint> points;
    for (int i = 0; i < WavePoints; ++i) {
        long double phi = atan2l(table.SignedValues[i], table.SignedValues[quarterOn(i)]) / M_PIl;
        if (phi < 0)
            phi += 2;
        points << QPoint(i * w / WaveDivisor, h - int(truncl(phi * (h / 2))));
    }
    return points;
}
