// The link log's entries as texts: the columns the window shows, a trouble mark, and the entries
// a filter lets through as CSV or aligned text; also the CSV lines of a recording.
#pragma once

#include "tools/LinkLog.h"
#include "tools/LinkLogRows.h"

#include <QByteArray>
#include <QString>
#include <span>

enum class LinkLogColumn { Time, Direction, Bytes, Register, Access, Value, Status, ExchangeMs, Mark };
inline constexpr int LinkLogColumnCount = 9;

// "time ms", "direction", ... as the window heads its columns.
QString LinkLogColumnTitle(LinkLogColumn column);
// "time_ms", "direction", ... as the CSV header names them.
QString LinkLogColumnName(LinkLogColumn column);
// Numbers, aligned right in a table.
bool LinkLogColumnIsNumeric(LinkLogColumn column);

// Microseconds as milliseconds with three decimals: "1234.567".
QString MicrosecondsText(uint64_t us);

// One column of an entry:
// - time: milliseconds since the port was opened, to the microsecond;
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
// - exchange ms: for a reply or a request given up, the time since the request was sent, to the
//   microsecond;
// - mark: "no reply", "bad checksum", "9 bytes discarded".
QString LinkLogText(const LinkLogEntry &entry, LinkLogColumn column);
// A row that tells of trouble: no reply, a bad checksum, bytes discarded.
bool LinkLogMarked(const LinkLogEntry &entry);

// The CSV header line of the column names, and a line per entry; fields holding a comma or a
// quote are quoted. UTF-8, lines ended by LF.
QByteArray LinkLogCsvHeader();
QByteArray LinkLogCsvLines(std::span<const LinkLogEntry> entries);

// The entries the filter lets through, oldest first, as CSV: the header line, then a line each.
QByteArray LinkLogCsv(const LinkLog &log, const LinkLogFilter &filter);
// The same as a table: columns two spaces apart, numbers aligned right, no trailing blanks.
QByteArray LinkLogAlignedText(const LinkLog &log, const LinkLogFilter &filter);
// What a file saved at path holds: CSV when its name ends in ".csv" (any letter case), aligned
// text otherwise.
QByteArray LinkLogFileData(const QString &path, const LinkLog &log, const LinkLogFilter &filter);
