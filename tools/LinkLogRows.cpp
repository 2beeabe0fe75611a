/*
 * Builds and maintains the window's rows over the log's two rings. Each row packs its ring into
 * the top bit and its entry number into the rest. m_seen records how far each ring's entries have
 * been examined, and m_count records how many rows each ring owns. Stale rows are removed run by
 * run, in the order staleRuns gives. newRows() then counts the same entries appendNewRows() will
 * take, so a count announced beforehand matches what is appended.
 */
#include "tools/LinkLogRows.h"

#include "registers/RegisterMap.h"

#include <algorithm>

namespace {

uint8_t addressOf(uint8_t addressByte)
{
    return uint8_t(addressByte & ~WriteFlag);
}

} // namespace

bool LinkLogFilter::passes(const LinkLogEntry &entry) const
{
    if (hidePoll && entry.poll)
        return false;
    // With no address chosen, every entry that passed the poll check shows.
    if (!address)
        return true;
    if (entry.kind == LinkFrameEvent::Kind::Discarded)
        return false;
    // A reply that carries a RAM entry shows the RAM port's traffic, whatever its request.
    return addressOf(entry.requestAddress) == *address
           || (entry.carriesRamEntry && *address == Reg::RAM_ACCESS);
}

LinkLogRows::LinkLogRows(const LinkLog &log)
    : m_log(log)
{
    setFilter({});
}

void LinkLogRows::setFilter(const LinkLogFilter &filter)
{
    m_filter = filter;
    m_rows.clear();
    m_count.fill(0);
    for (int r = 0; r < LinkLog::RingCount; ++r)
        m_seen[size_t(r)] = m_log.ring(r).firstHeld();
    appendNewRows();
}

const LinkLogEntry *LinkLogRows::entry(int row) const
{
    const uint64_t packed = m_rows[size_t(row)];
    return m_log.ring(ringOf(packed)).find(numberOf(packed));
}

bool LinkLogRows::stale(uint64_t row) const
{
    // After a ring's clear(), firstHeld equals total, so every row of that ring is stale.
    return numberOf(row) < m_log.ring(ringOf(row)).firstHeld();
}

std::vector<LinkLogRowRun> LinkLogRows::staleRuns() const
{
    // A ring drops its oldest entries first, so the stale rows of a ring are its first rows: the
    // look ends where every ring has shown a row it still holds.
    std::array<bool, LinkLog::RingCount> done{};
    // A ring with no rows has nothing stale, so it counts as done from the start.
    for (int r = 0; r < LinkLog::RingCount; ++r)
        done[size_t(r)] = m_count[size_t(r)] == 0;
    const auto allDone = [&done] { return std::all_of(done.begin(), done.end(), [](bool d) { return d; }); };
    std::vector<LinkLogRowRun> runs;
    for (int row = 0; row < size() && !allDone(); ++row) {
        const uint64_t packed = m_rows[size_t(row)];
        if (!stale(packed)) {
            done[size_t(ringOf(packed))] = true;
            continue;
        }
        if (!runs.empty() && runs.back().first + runs.back().count == row)
            ++runs.back().count;
        else
            runs.push_back({row, 1});
    }
    // Example: stale rows 0, 1 and 3 give runs {0,2} and {3,1}. Reversed, {3,1} is removed first,
    // which leaves rows 0 and 1 where {0,2} says they are.
    std::reverse(runs.begin(), runs.end());
    return runs;
}

void LinkLogRows::dropRows(LinkLogRowRun run)
{
    const auto first = m_rows.begin() + run.first;
    for (auto row = first; row != first + run.count; ++row)
        --m_count[size_t(ringOf(*row))];
    m_rows.erase(first, first + run.count);
}

uint64_t LinkLogRows::firstUnseen(int ring) const
{
    // Entries a ring dropped before they were examined are skipped, so find() never returns null
    // between this number and total().
    return std::max(m_seen[size_t(ring)], m_log.ring(ring).firstHeld());
}

int LinkLogRows::newRows() const
{
    int count = 0;
    for (int r = 0; r < LinkLog::RingCount; ++r) {
        const LinkLogRing &ring = m_log.ring(r);
        for (uint64_t n = firstUnseen(r); n < ring.total(); ++n)
            count += m_filter.passes(*ring.find(n)) ? 1 : 0;
    }
    return count;
}

void LinkLogRows::appendNewRows()
{
    const LinkLogRing &poll = m_log.ring(LinkLog::PollRing);
    const LinkLogRing &user = m_log.ring(LinkLog::UserRing);
    uint64_t p = firstUnseen(LinkLog::PollRing);
    uint64_t u = firstUnseen(LinkLog::UserRing);
    // The two rings' new entries merged in the order they came.
    while (p < poll.total() || u < user.total()) {
        const bool takePoll =
            u == user.total() || (p < poll.total() && poll.find(p)->seq < user.find(u)->seq);
        const int r = takePoll ? LinkLog::PollRing : LinkLog::UserRing;
        const uint64_t n = takePoll ? p++ : u++;
        if (!m_filter.passes(*m_log.ring(r).find(n)))
            continue;
        m_rows.push_back(n | (r == LinkLog::UserRing ? RingBit : 0));
        ++m_count[size_t(r)];
    }
    // Set even past entries the filter left out, so they are not examined again.
    m_seen[LinkLog::PollRing] = poll.total();
    m_seen[LinkLog::UserRing] = user.total();
}
