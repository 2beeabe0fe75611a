// The waveform calculator's arithmetic: tables of 8192 values for the sine-wave RAM, either the
// sum of three sine or cosine harmonics with scale and offset, or an expression f(x) over the
// entry index; and the point lists of the three plot curves.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

inline constexpr int WavePoints = 8192;
inline constexpr int32_t WaveMax = 4095;               // the largest 12-bit value
inline constexpr long double TwoPiRounded = 6.28318530718L; // 2 pi to eleven decimals, as the kit always used
inline constexpr int WaveDivisor = 8191;                // the last point is a whole number of periods

struct WaveTable {
    std::array<int32_t, WavePoints> RamValues{};    // what the RAM grid receives
    std::array<int32_t, WavePoints> SignedValues{}; // the same before the magnitude, for the plot
};

struct Harmonic {
    bool cosine = false;
    long double amplitude = 0;
    long double frequency = 0;
};

// S(i) = the sum of the three terms a_k * trig_k(6.28318530718 * f_k * i / 8191), each term
// rounded to double, the rest in extended precision.
std::vector<long double> HarmonicSum(const std::array<Harmonic, 3> &harmonics);

// The largest |offset + (4095 - offset) * S(i)|, held in double; the scale 4095 / M makes it 4095.
double AutoscaleMaximum(const std::vector<long double> &sum, int32_t offset);
// 4095 / M; a maximum of 0 is a division by zero (EMathError).
long double AutoscaleFactor(double maximum);

// Fills the table point by point: v = trunc(scale * (4095 - offset) * S(i)), signed
// offset + v, RAM offset + |v|, each kept as its low 32 bits. True when some offset + |v|
// exceeds 4095, judged on the full value. A v beyond the 64-bit range stops the run with an
// EMathError; the points before it keep their new values.
bool ScaleHarmonics(const std::vector<long double> &sum, int32_t offset, long double scale, WaveTable &table);

// Fills the table with trunc(f(x)) for x = 0..8191 (signed, and its magnitude for the RAM, each
// kept as its low 32 bits). True when some magnitude exceeds 4095, judged on the full value. An
// error of the evaluator stops the run at that point; the points before it keep their new
// values.
bool EvaluateExpressionTable(const QString &preparedExpression, WaveTable &table);

// The plot's curves for a paint box of width w and height h, as the polyline points to draw:
// the table (from the middle of the left edge), the phase plot and the angle.
QList<QPoint> TableCurve(const WaveTable &table, int w, int h);
QList<QPoint> PhaseCurve(const WaveTable &table, int w, int h);
QList<QPoint> AngleCurve(const WaveTable &table, int w, int h);
