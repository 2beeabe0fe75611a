/*
 * Keeps entries in a vector that grows to the capacity and then serves as a circular buffer, with
 * m_oldest marking the slot of the oldest entry. m_total counts every append, so entry numbers
 * stay valid across drops and clear().
 */
#include "tools/LinkLogRing.h"

#include <algorithm>

namespace {

// The first storage taken, then doubled up to the capacity.
constexpr size_t FirstReservation = 1024;

} // namespace

LinkLogRing::LinkLogRing(int capacity)
    : m_capacity(std::max(capacity, 1))
{
}

const LinkLogEntry &LinkLogRing::at(int i) const
{
    // Example with capacity 3 after five appends: the slots hold 3, 4, 2 and m_oldest is 2, so
    // at(0) is slot 2 (entry 2) and at(2) is slot 1 (entry 4).
    return m_entries[(size_t(m_oldest) + size_t(i)) % m_entries.size()];
}

const LinkLogEntry *LinkLogRing::find(uint64_t n) const
{
    if (n < firstHeld() || n >= m_total)
        return nullptr;
    return &at(int(n - firstHeld()));
}

void LinkLogRing::append(const LinkLogEntry &entry)
{
    ++m_total;
    if (m_entries.size() < size_t(m_capacity)) {
        // Example with capacity 3000: storage is reserved at 1024, then 2048, then 3000. A
        // capacity under 1024 is reserved all at once.
        if (m_entries.size() == m_entries.capacity())
            m_entries.reserve(
                std::min(std::max(2 * m_entries.capacity(), FirstReservation), size_t(m_capacity)));
        m_entries.push_back(entry);
        return;
    }
    m_entries[size_t(m_oldest)] = entry;
    m_oldest = (m_oldest + 1) % m_capacity;
}

void LinkLogRing::clear()
{
    m_entries.clear();
    m_oldest = 0;
}
