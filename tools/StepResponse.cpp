/*
 * Measures a step response from sampled points, starting from the last sample at or before the
 * step. It yields the initial value, the rise time from 10 to 90 % of the step, the overshoot, the
 * settling time into a band around the target and the final error, interpolating crossing times
 * linearly between neighbouring samples. The helpers turn a SampleRing into points, pair a target
 * register with the register to watch, and format the figures as text.
 */
#include "tools/StepResponse.h"

#include "registers/RegisterMap.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Where the straight line from a to b reaches level (a and b on either side of it, or b on it).
double crossing(const StepPoint &a, const StepPoint &b, double level)
{
    // Equal values give b's time and avoid a division by zero; otherwise a at (10 ms, 0) and b at
    // (20 ms, 100) reach level 10 at 11 ms.
    if (b.value == a.value)
        return b.timeMs;
    return a.timeMs + (level - a.value) / (b.value - a.value) * (b.timeMs - a.timeMs);
}

struct Reach {
    size_t index;  // the first sample at or past the level
    double timeMs; // when the line to it crossed the level
};

// Where the response, in the step's direction, first reaches initial + fraction x step from
// sample index from on; none when it never does.
std::optional<Reach> firstReach(std::span<const StepPoint> samples, size_t from, double initial, double step,
                                double fraction)
{
    for (size_t i = from; i < samples.size(); ++i) {
        // Dividing by the step measures progress as a fraction of it, so a falling step works like
        // a rising one: with initial 100 and step -100, a value of 40 is 0.6 of the way.
        if ((samples[i].value - initial) / step < fraction)
            continue;
        const double level = initial + fraction * step;
        return Reach{i, i == 0 ? samples[i].timeMs : crossing(samples[i - 1], samples[i], level)};
    }
    return std::nullopt;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

std::optional<StepFigures> StepResponse(std::span<const StepPoint> samples, double startMs, double target,
                                        double bandPercent)
{
    if (samples.empty() || samples.back().timeMs < startMs)
        return std::nullopt;
    // From the last sample at or before the start on, or from the first when none is.
    const auto after = std::find_if(samples.begin(), samples.end(), [startMs](const StepPoint &p) {
        return p.timeMs > startMs;
    });
    const std::span<const StepPoint> response =
        samples.subspan(after == samples.begin() ? 0 : size_t(after - samples.begin()) - 1);
    StepFigures figures;
    figures.initial = response.front().value;
    const double step = target - figures.initial;
    if (step == 0)
        return std::nullopt;

    if (const std::optional<Reach> r10 = firstReach(response, 0, figures.initial, step, 0.1))
        if (const std::optional<Reach> r90 = firstReach(response, r10->index, figures.initial, step, 0.9))
            figures.riseTimeMs = r90->timeMs - r10->timeMs;

    // Starting at 0 keeps the overshoot at 0 when the response never passes the target; initial 0,
    // target 100 and a peak of 112 give 12 %.
    double beyond = 0;
    for (const StepPoint &p : response)
        beyond = std::max(beyond, (p.value - target) / step);
    figures.overshootPercent = beyond * 100;

    const double band = std::abs(step) * bandPercent / 100;
    const auto outside = [&](const StepPoint &p) { return std::abs(p.value - target) > band; };
    const auto lastOutside = std::find_if(response.rbegin(), response.rend(), outside);
    // If no sample is outside the band, settling time is 0; if the last sample is outside, the
    // response has not settled and settlingTimeMs is not set.
    if (lastOutside == response.rend()) {
        figures.settlingTimeMs = 0;
    } else if (lastOutside != response.rbegin()) {
        const StepPoint &out = *lastOutside;
        const StepPoint &in = *(lastOutside - 1);
        const double edge = out.value > target ? target + band : target - band;
        // With target 100 and band 2, out at (40 ms, 105) and in at (50 ms, 101) cross 102 at 47.5
        // ms, which with a start at 10 ms gives 37.5 ms.
        figures.settlingTimeMs = std::max(0.0, crossing(out, in, edge) - startMs);
    }
    figures.finalError = response.back().value - target;
    return figures;
}

std::vector<StepPoint> StepPoints(const SampleRing &ring)
{
    std::vector<StepPoint> points;
    points.reserve(size_t(ring.size()));
    for (int i = 0; i < ring.size(); ++i)
        points.push_back({ring.at(i).timeMs, double(ring.at(i).value)});
    return points;
}

std::optional<uint8_t> StepChannelFor(uint8_t address)
{
    switch (address) {
    case Reg::X_TARGET:
        return Reg::X_ACTUAL;
    case Reg::V_TARGET:
        return Reg::V_ACTUAL;
    default:
        return std::nullopt;
    }
}

QStringList StepFiguresLines(const StepFigures &figures, double bandPercent)
{
    const QString band = QString::number(bandPercent, 'g', QLocale::FloatingPointShortest);
    return {
        QStringLiteral("rise time (10-90 %): %1")
            .arg(figures.riseTimeMs ? number(*figures.riseTimeMs, 1) + QStringLiteral(" ms")
                                    : QStringLiteral("not reached")),
        QStringLiteral("overshoot: %1 %").arg(number(figures.overshootPercent, 1)),
        QStringLiteral("settling time (\u00B1%1 %): %2")
            .arg(band, figures.settlingTimeMs ? number(*figures.settlingTimeMs, 1) + QStringLiteral(" ms")
                                              : QStringLiteral("not settled")),
        QStringLiteral("final error: %1")
            .arg(QString::number(figures.finalError, 'g', QLocale::FloatingPointShortest)),
    };
}
