#include "calc/Waveform.h"

#include "calc/Evaluator.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// A value cut toward zero through a 64-bit integer; beyond that range it is no number at all.
int64_t truncated(long double value)
{
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    if (!(value > -limit - 1 && value < limit))
        throw EMathError(InvalidOperationText);
    return int64_t(value);
}

// 32-bit signed arithmetic that wraps around, as the table's integers always did.
int32_t wrap(uint64_t value)
{
    return int32_t(uint32_t(value));
}

// Point i of a run: offset + v for the plot, offset + |v| for the RAM, each kept as its low 32
// bits. Whether the point overflows (offset + |v| > 4095) is judged on the full value first, so
// a value that wraps back into 12 bits, such as 2^32 + 5 or -2^31 (whose 32-bit magnitude is
// itself), still counts. Returns true for an overflow.
bool storePoint(WaveTable &table, int i, int32_t offset, int64_t v)
{
    const uint64_t size = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    table.SignedValues[i] = wrap(uint64_t(offset) + uint64_t(v));
    table.RamValues[i] = wrap(uint64_t(offset) + size);
    const int64_t room = WaveMax - int64_t(offset);
    return room < 0 || size > uint64_t(room);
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
    for (int i = 0; i < WavePoints; ++i)
        overflow = storePoint(table, i, offset, truncated(scale * ((WaveMax - (long double)offset) * sum[i])))
                   || overflow;
    return overflow;
}

bool EvaluateExpressionTable(const QString &preparedExpression, WaveTable &table)
{
    const CompiledExpression expression(preparedExpression); // split once, evaluated for every x
    Evaluator evaluator;
    bool overflow = false;
    for (int i = 0; i < WavePoints; ++i) {
        evaluator.XValue = i;
        const int64_t v = truncated(evaluator.Evaluate(expression));
        overflow = storePoint(table, i, 0, v) || overflow;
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
        long double phi = atan2l(table.SignedValues[i], table.SignedValues[quarterOn(i)]) / Pi;
        if (phi < 0)
            phi += 2;
        points << QPoint(i * w / WaveDivisor, h - int(truncl(phi * (h / 2))));
    }
    return points;
}
