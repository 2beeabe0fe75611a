// The samples of one scope channel: a bounded ring of (time, value) pairs that drops its oldest
// sample when full, read oldest first. Its storage grows with use up to the capacity; at the
// default capacity of 65,536 samples (16 bytes each) a channel holds at most 1 MiB, which keeps
// 60 s of a capture of one channel alone (about 560 samples a second) with room to spare.
#pragma once

#include <cstdint>
#include <vector>

struct ScopeSample {
    double timeMs;
    int64_t value;
};

// Samples of a channel further apart than this are not joined by a line on the chart: the poll
// reads each channel about ten times a second, so a longer silence means it stood still (for a
// capture, a RAM transfer, a closed port), and a line across would show values never read.
inline constexpr double SampleGapMs = 1000;
inline bool SamplesJoined(double beforeMs, double afterMs)
{
    return afterMs - beforeMs <= SampleGapMs;
}

class SampleRing {
public:
    static constexpr int DefaultCapacity = 65536;

    explicit SampleRing(int capacity = DefaultCapacity);

    void append(double timeMs, int64_t value);
    void clear();

    int size() const { return int(m_samples.size()); }
    int capacity() const { return m_capacity; }
    bool empty() const { return m_samples.empty(); }
    // Every sample ever appended since the last clear, dropped ones included: a reader that
    // remembers it knows how many samples are new since it last looked.
    uint64_t appended() const { return m_appended; }

    // The i-th sample, 0 being the oldest kept.
    const ScopeSample &at(int i) const;
    const ScopeSample &newest() const { return at(size() - 1); }

    // The index of the newest sample whose time is at or before timeMs, or -1 when there is
    // none; times are taken as appended in order.
    int lastAtOrBefore(double timeMs) const;

private:
    int m_capacity;
    std::vector<ScopeSample> m_samples;
    int m_oldest = 0; // index in m_samples of the oldest sample, once the ring is full
    uint64_t m_appended = 0;
};
