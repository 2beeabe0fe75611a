// The link log: every frame the board link reports, kept in a ring of the newest Capacity
// entries, with what a reply needs to be read (the request it answers, the RAM read whose entry
// it carries); the texts of an entry's columns; filters; the rows a filter lets through, kept up
// to date a step at a time; and the filtered entries as CSV or aligned text.
//
// An entry takes 36 bytes and is never allocated on its own, so the full ring holds
// 100,000 x 36 = 3.6 MB (3.4 MiB); a filtered row list adds 8 bytes per row shown. Taking a
// frame copies 36 bytes into the ring and makes no text: texts are made only for the rows shown
// or exported.
#pragma once

#include "link/Frames.h"
#include "link/LinkTap.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct LinkLogEntry {
    uint32_t timeMs = 0;     // since the port was opened
    int32_t exchangeMs = -1; // Received, NoReply: since the request was sent
    int32_t discarded = 0;   // Discarded: how many bytes
    // Sent, Received, NoReply: the data word of the request (the one answered or given up).
    uint32_t requestData = 0;
    LinkFrameEvent::Kind kind = LinkFrameEvent::Kind::Sent;
    std::array<uint8_t, FrameSize> bytes{}; // Sent, Received: the frame
    uint8_t requestAddress = 0;             // Sent, Received, NoReply: the request's address byte
    bool poll = false;                      // the status poll's traffic
    bool badChecksum = false;               // Received: byte 8 is not the sum of bytes 0..7
    // Received: the reply carries the entry of the RAM read sent just before its request (the
    // board answers a RAM read one telegram late), whatever its own request was.
    bool carriesRamEntry = false;
    uint16_t ramEntry = 0;
};
static_assert(sizeof(LinkLogEntry) <= 36, "the ring's size at capacity is stated above");

class LinkLog : public LinkTap {
public:
    static constexpr int Capacity = 100000;

    void linkFrame(const LinkFrameEvent &event) override;

    // Entries held, at most Capacity.
    int size() const { return int(m_ring.size()); }
    // Oldest first.
    const LinkLogEntry &at(int i) const;
    // Entries ever appended; clear() does not reset it, so that a reader can tell what is new.
    uint64_t total() const { return m_total; }
    // Entry n of all ever appended (0 the first) is held while n >= firstHeld(); then it is
    // at(n - firstHeld()).
    uint64_t firstHeld() const { return m_total - uint64_t(m_ring.size()); }
    // Entry n of all ever appended, or none when the ring has dropped it or it was cleared.
    const LinkLogEntry *find(uint64_t n) const;
    // Forgets the entries; what the link has in flight is still known, so the next reply is read
    // right.
    void clear();

private:
    void append(const LinkLogEntry &entry);

    std::vector<LinkLogEntry> m_ring; // grows to Capacity, then the oldest is overwritten
    int m_oldest = 0;                 // index of the oldest entry once the ring is full
    uint64_t m_total = 0;

    // The request in flight and the RAM entries the board has latched around it.
    uint8_t m_requestAddress = 0;
    uint32_t m_requestData = 0;
    std::optional<uint16_t> m_ramEntryCarried; // carried by the reply to the request in flight
    std::optional<uint16_t> m_ramEntryLatched; // asked for by the request in flight
};

// ---- Texts of an entry --------------------------------------------------------------------

enum class LinkLogColumn { Time, Direction, Bytes, Register, Access, Value, Status, ExchangeMs, Mark };
inline constexpr int LinkLogColumnCount = 9;

// "time ms", "direction", ... as the window heads its columns.
QString LinkLogColumnTitle(LinkLogColumn column);
// "time_ms", "direction", ... as the CSV header names them.
QString LinkLogColumnName(LinkLogColumn column);
// Numbers, aligned right in a table.
bool LinkLogColumnIsNumeric(LinkLogColumn column);

// One column of an entry:
// - time: milliseconds since the port was opened;
// - direction: "sent" or "received"; empty for a mark row (no reply, bytes discarded);
// - bytes: the frame as "01 40 00 83 00 00 03 E8 AF"; empty for discarded bytes;
// - register: the request's register by name (STALL_VALUE when read, "0x0E" for an address out
//   of the catalogue), "RAM_ACCESS" for the RAM port;
// - access: "read" or "write", from the request's address byte;
// - value: a write's value as the window shows it (a RAM write: "entry 04D2 = 7FF", the entry
//   in hex as the RAM page heads its rows, the value in three hex digits as its cells); a RAM
//   read's "entry 04D2"; for a reply with status 100 to a read, the value read as the window
//   shows it, and for any reply that carries a RAM entry, that entry and its value;
// - status: a reply's status byte;
// - exchange ms: for a reply or a request given up, the time since the request was sent;
// - mark: "no reply", "bad checksum", "9 bytes discarded".
QString LinkLogText(const LinkLogEntry &entry, LinkLogColumn column);
// A row that tells of trouble: no reply, a bad checksum, bytes discarded.
bool LinkLogMarked(const LinkLogEntry &entry);

// ---- Filters and the rows they let through ------------------------------------------------

struct LinkLogFilter {
    bool hidePoll = false;          // leave out the status poll's requests and replies
    std::optional<uint8_t> address; // one register only (RAM_ACCESS too); discarded bytes belong to none

    bool passes(const LinkLogEntry &entry) const;
};

// The entries of a log that a filter lets through, by their number among all ever appended,
// oldest first. Brought up to date in two steps, so that a table model can announce each: the
// leading rows whose entries the ring has dropped (or clear() forgot) go, new entries come at
// the end.
class LinkLogRows {
public:
    explicit LinkLogRows(const LinkLog &log);

    const LinkLogFilter &filter() const { return m_filter; }
    // Takes every entry held anew under filter.
    void setFilter(const LinkLogFilter &filter);

    int size() const { return int(m_rows.size()); }
    // The entry of row, or none when the log no longer holds it.
    const LinkLogEntry *entry(int row) const { return m_log.find(m_rows[size_t(row)]); }

    int staleRows() const;
    void dropStaleRows();
    // Entries appended since the rows were last brought up to date that pass the filter.
    int newRows() const;
    void appendNewRows();

private:
    uint64_t firstUnseen() const;

    const LinkLog &m_log;
    LinkLogFilter m_filter;
    std::deque<uint64_t> m_rows;
    uint64_t m_seen = 0; // entries of the log looked at so far
};

// ---- Export -------------------------------------------------------------------------------

// The entries the filter lets through, UTF-8: a header line of the column names, then a line per
// entry; fields holding a comma or a quote are quoted.
QByteArray LinkLogCsv(const LinkLog &log, const LinkLogFilter &filter);
// The same as a table: columns two spaces apart, numbers aligned right, no trailing blanks.
QByteArray LinkLogAlignedText(const LinkLog &log, const LinkLogFilter &filter);
// What a file saved at path holds: CSV when its name ends in ".csv" (any letter case), aligned
// text otherwise.
QByteArray LinkLogFileData(const QString &path, const LinkLog &log, const LinkLogFilter &filter);
