/*
 * Computes the two-cursor read-out from the sample rings. ValueAt uses the ring's binary search
 * for the last sample at or before a time, and CursorPairValues applies it at both cursor times
 * for each channel. CursorPairLines formats the result, with a delta only when both ends are
 * known. CursorGrabbed stands apart and works in whatever x units its caller passes.
 */
#include "tools/ScopeCursors.h"

#include <cmath>

namespace {

const QString Unknown = QStringLiteral("\u2013");

QString valueText(const std::optional<int64_t> &value)
{
    return value ? QString::number(*value) : Unknown;
}

} // namespace

std::optional<int64_t> CursorValues::delta() const
{
    if (!first || !second)
        return std::nullopt;
    // A plain int64 subtraction: readings of 12 then 345 give 333.
    return *second - *first;
}

std::optional<int64_t> ValueAt(const SampleRing &samples, double timeMs)
{
    const int index = samples.lastAtOrBefore(timeMs);
    return index >= 0 ? std::optional<int64_t>(samples.at(index).value) : std::nullopt;
}

std::vector<CursorValues> CursorPairValues(double firstMs, double secondMs,
                                           const std::vector<CursorChannel> &channels)
{
    std::vector<CursorValues> values;
    values.reserve(channels.size());
    for (const CursorChannel &channel : channels) {
        CursorValues value{channel.name, std::nullopt, std::nullopt};
        // A channel without a ring keeps both values empty, so its line shows dashes.
        if (channel.samples) {
            value.first = ValueAt(*channel.samples, firstMs);
            value.second = ValueAt(*channel.samples, secondMs);
        }
        values.push_back(value);
    }
    return values;
}

QStringList CursorPairLines(double firstMs, double secondMs, const std::vector<CursorValues> &values)
{
    const auto seconds = [](double ms) { return QString::number(ms / 1000, 'f', 3); };
    QStringList lines{QStringLiteral("t1 = %1 s   t2 = %2 s   \u0394t = %3 ms")
                          .arg(seconds(firstMs), seconds(secondMs), QString::number(secondMs - firstMs, 'f', 3))};
    for (const CursorValues &value : values)
        lines << QStringLiteral("%1: %2 \u2192 %3   \u0394 = %4")
                     .arg(value.name, valueText(value.first), valueText(value.second),
                          valueText(value.delta()));
    return lines;
}

std::optional<int> CursorGrabbed(double x, const std::array<double, 2> &cursorXs, double tolerance)
{
    std::optional<int> grabbed;
    // Starting nearest at tolerance excludes anything farther away; because the test is <=, the
    // later cursor wins a tie, so when both cursors sit at the same x, cursor 1 is taken.
    double nearest = tolerance;
    for (int c = 0; c < 2; ++c) {
        const double distance = std::abs(x - cursorXs[size_t(c)]);
        if (distance <= nearest) {
            nearest = distance;
            grabbed = c;
        }
    }
    return grabbed;
}
