// What the link log window shows: a filter of the log's entries, and the rows it lets through,
// in the order the entries came, kept up to date a step at a time so that a table model can
// announce each step: rows whose entries a ring has dropped (or clear() forgot) go, wherever
// they stand (the poll's ring drops its oldest while the user's older rows stay), and new
// entries come at the end.
#pragma once

#include "tools/LinkLog.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct LinkLogFilter {
    bool hidePoll = false;          // leave out the status poll's traffic
    std::optional<uint8_t> address; // one register only (RAM_ACCESS too); discarded bytes belong to none

    bool passes(const LinkLogEntry &entry) const;
};

// Rows first..first+count-1.
struct LinkLogRowRun {
    int first;
    int count;
    bool operator==(const LinkLogRowRun &) const = default;
};

class LinkLogRows {
public:
    explicit LinkLogRows(const LinkLog &log);

    const LinkLogFilter &filter() const { return m_filter; }
    // Takes every entry held anew under filter.
    void setFilter(const LinkLogFilter &filter);

    int size() const { return int(m_rows.size()); }
    // The entry of row, or none when the log no longer holds it.
    const LinkLogEntry *entry(int row) const;

    // The runs of rows whose entries the log no longer holds, the last run first: removed in
    // this order, each run's rows are still where the run says.
    std::vector<LinkLogRowRun> staleRuns() const;
    void dropRows(LinkLogRowRun run);
    // Entries come since the rows were last brought up to date that pass the filter.
    int newRows() const;
    void appendNewRows();

private:
    // A row: its ring in the top bit, the entry's number in that ring below.
    static constexpr uint64_t RingBit = uint64_t(1) << 63;
    static int ringOf(uint64_t row) { return (row & RingBit) ? 1 : 0; }
    static uint64_t numberOf(uint64_t row) { return row & ~RingBit; }
    bool stale(uint64_t row) const;
    uint64_t firstUnseen(int ring) const;

    const LinkLog &m_log;
    LinkLogFilter m_filter;
    std::deque<uint64_t> m_rows;
    std::array<uint64_t, LinkLog::RingCount> m_seen{}; // entries of each ring looked at so far
    std::array<int, LinkLog::RingCount> m_count{};     // rows of each ring
};
