// A bounded ring of link log entries: the newest capacity kept, read oldest first, each also
// reachable by its number among all the ring ever took. Its storage grows with use, so a short
// session holds little.
#pragma once

#include "tools/LinkLogEntry.h"

#include <cstdint>
#include <vector>

class LinkLogRing {
public:
    explicit LinkLogRing(int capacity);

    int capacity() const { return m_capacity; }
    int size() const { return int(m_entries.size()); }
    // Oldest first.
    const LinkLogEntry &at(int i) const;
    // Entries ever appended; clear() does not reset it, so that a reader can tell what is new.
    uint64_t total() const { return m_total; }
    // Entry n of all ever appended (0 the first) is held while n >= firstHeld(); then it is
    // at(n - firstHeld()).
    uint64_t firstHeld() const { return m_total - uint64_t(m_entries.size()); }
    // Entry n of all ever appended, or none when the ring has dropped it or it was cleared.
    const LinkLogEntry *find(uint64_t n) const;

    void append(const LinkLogEntry &entry);
    void clear();

private:
    int m_capacity;
    std::vector<LinkLogEntry> m_entries; // grows to capacity, then the oldest is overwritten
    int m_oldest = 0;                    // index of the oldest entry once the ring is full
    uint64_t m_total = 0;
};
