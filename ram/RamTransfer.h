// Reading and writing the chip's whole sine-wave RAM through the RAM_ACCESS register, one
// exchange per entry, as jobs on the board link.
//
// A read answer comes one telegram late: the reply to the request for entry n carries entry
// n - 1. Every RAM reply carries the same address byte, and a board need not echo the entry's
// index, so a doubled reply or a stray frame can be taken for the next one without anything in it
// telling. The entries are therefore taken in units (16 to 256 entries), each pass over a unit
// ending with known answers: two reads of the chip version, the first of which carries the unit's
// last entry and the second of which must be the version word. A reply too many taken anywhere in
// the pass shifts every answer after it by one, so the version word then comes one place late and
// the shift shows.
// - A pass is clean when every exchange had a good reply, no frame came besides the answers and
//   the version word came in its place; such a pass is certain in one pass. Where a reply was lost
//   or refused the pass is cut there: with its version word in place and no frame besides the
//   answers, the entries before the cut are as certain as a clean pass's. Where every reply
//   echoes its entry's index, every reply proves itself.
// - A frame too many, or the version word out of place, may also be a reply that a board held
//   back behind the ones that followed it, from a unit taken just before, whose place a doubled
//   reply took: the entries carried by replies to requests sent within 64 exchanges before the
//   pass are taken again, and are certain where the two passes agree. Only an entry whose word an
//   answer of the second before carried too can have come in such a copy; the others stand. Such
//   entries are handed over only once that time has passed without trouble, or at the end, which
//   listens out that long.
// - A reply lost from sight shows a board that may hold replies back for longer: from then on, until
//   four clean passes in a row, a read's unit is certain only where two passes agree.
// - Units are as long as suits the trouble seen so far: each pass costs two version reads, each
//   trouble about a unit read again. A lost reply is asked for again after a short wait (well past
//   this board's usual answer) rather than the board's full second; when nothing at all comes for a
//   second, the board is gone and the transfer ends.
// What a board that echoes nothing cannot show: a doubled reply taken in the place of a reply that
// is then lost, both in one pass, leave the count of replies and the known answers as they were; a
// reply held back further than the reach above behind a doubled one that took its place, at a
// unit's end, before the board lost any reply from sight, is not seen either. Only certain entries
// are handed to the caller, in entry order.
//
// A write goes in the same units, each ending with one chip-version read whose answer must be the
// version word. Where the board echoes the written word, every reply proves its own write and a
// refusal is the entry's, which is written again. Otherwise a refusal may belong to a write whose
// reply a doubled one displaced: a refusal besides the answers, or one followed by a frame too
// many, writes again the units whose writes were sent within 256 exchanges before it (the board's
// whole second while it is seen losing replies; writing the same values twice is harmless), and
// the write ends by listening out that time.
#pragma once

#include "link/BoardLink.h"
#include "link/LinkTask.h"
#include "ram/RamTable.h"

#include <functional>

struct RamTransferResult {
    bool complete = false;
    bool aborted = false;  // the port was closed under the transfer
    bool stopped = false;  // the stop check asked to stop; the exchange in flight was finished
    bool doubtful = false; // the replies for some entries could not be told apart, however often asked
    CarriedOut failure;    // an exchange that failed for good, when none of the above
    // A read: entries handed over, in order. A write: the entries known to be written, from 0.
    int entriesDone = 0;
    // The entries the transfer was at when it ended: the first not known to be read or written,
    // and the end of the unit it was taking.
    int unitStart = 0;
    int unitEnd = 0;
    int passesRepeated = 0; // passes over a unit beyond the one a unit needs at best
    int exchanges = 0;      // RAM and version reads and writes sent
};

// Why a transfer that did not complete ended, as a clause ("no reply within 1000 ms", "the
// replies for entries 256..511 could not be told ..."); empty for one that completed.
QString RamTransferFailureText(const RamTransferResult &result);

struct RamTransferHooks {
    // A read: each entry once it is certain, in entry order.
    std::function<void(int entry, uint16_t value)> cell;
    // n from 0 to 8191 as the transfer goes on; it may go back when entries are taken again.
    std::function<void(int n)> progress;
    // Asked before every exchange; true ends the transfer there with stopped set (Ctrl+C).
    std::function<bool()> stop;
};

class RamTransfer {
public:
    static constexpr int MaxUnit = 256;
    static constexpr int MinUnit = 16;
    static constexpr int PassesOfUnit = 8;   // passes in doubt in a row at most
    static constexpr int MostPassesRepeated = 2048; // passes in doubt in all at most
    static constexpr int CleanToTrust = 4;   // clean passes in a row that end the care after trouble
    static constexpr uint32_t QuietExchanges = 64;    // how far a read's reply may come displaced
    static constexpr uint32_t RefusalExchanges = 256; // how far a write's refusal may come displaced
};

LinkTask<RamTransferResult> ReadRam(BoardLink &link, RamTransferHooks hooks);
LinkTask<RamTransferResult> WriteRam(BoardLink &link, RamValues values, RamTransferHooks hooks);
