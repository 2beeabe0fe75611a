// The scope's two cursors: each shown channel's value at either cursor's time (its last reading
// at or before it, as the CSV aligns them) and their differences, the read-out's lines, and
// which cursor a press on the chart takes hold of.
#pragma once

#include "tools/SampleRing.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct CursorChannel {
    QString name;
    const SampleRing *samples; // none: the source on view holds no samples of it
};

struct CursorValues {
    QString name;
    std::optional<int64_t> first;  // at the first cursor
    std::optional<int64_t> second; // at the second
    // second - first, when both are known.
    std::optional<int64_t> delta() const;
};

// The value of samples at timeMs: the last reading at or before it; none before the first.
std::optional<int64_t> ValueAt(const SampleRing &samples, double timeMs);

std::vector<CursorValues> CursorPairValues(double firstMs, double secondMs,
                                           const std::vector<CursorChannel> &channels);

// "t1 = 0.100 s   t2 = 0.350 s   Δt = 250.000 ms", then a line per channel:
// "X_ACTUAL: 12 → 345   Δ = 333" ("–" for a value not known, and then for its Δ).
QStringList CursorPairLines(double firstMs, double secondMs, const std::vector<CursorValues> &values);

// The cursor (0 or 1) that a press at x takes: the nearer of those within tolerance of it.
std::optional<int> CursorGrabbed(double x, const std::array<double, 2> &cursorXs, double tolerance);
