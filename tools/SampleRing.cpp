/*
 * A ring that grows by push_back until full, then overwrites the slot at m_oldest and advances it,
 * so logical index 0 stays the oldest kept sample.
 */
#include "tools/SampleRing.h"

#include <algorithm>

// The memory bound stated with the ring rests on this size.
static_assert(sizeof(ScopeSample) == 16);

// A capacity below 1 is raised to 1.
SampleRing::SampleRing(int capacity)
    : m_capacity(std::max(capacity, 1))
{
}

void SampleRing::append(double timeMs, int64_t value)
{
    ++m_appended;
    if (size() < m_capacity) {
        m_samples.push_back({timeMs, value});
        return;
    }
    m_samples[m_oldest] = {timeMs, value};
    m_oldest = m_oldest + 1 == m_capacity ? 0 : m_oldest + 1;
}

void SampleRing::clear()
{
    m_samples.clear();
    m_oldest = 0;
    m_appended = 0;
}

const ScopeSample &SampleRing::at(int i) const
{
    const int index = m_oldest + i;
    // Maps logical to stored index: with capacity 4 and m_oldest 2, i = 3 gives 5, which wraps to
    // 1. Before the ring is full, m_oldest is 0 and i maps to itself.
    return m_samples[index < size() ? index : index - size()];
}

int SampleRing::lastAtOrBefore(double timeMs) const
{
    int low = 0;
    int high = size(); // the first sample after timeMs lies in low..high
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (at(middle).timeMs <= timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}
