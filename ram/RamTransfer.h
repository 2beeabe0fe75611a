// Reading and writing the chip's whole sine-wave RAM through the RAM_ACCESS register, one
// exchange per entry, in blocks.
//
// A read answer comes one telegram late: the reply to the request for entry n carries entry
// n - 1. Every RAM reply carries the same address byte, so a late or doubled reply, or a stray
// good frame, can be taken for the next one; on a board that does not echo the entry's index
// nothing in the reply tells. A read therefore keeps no entry that is not certain:
// - each pass over a block ends with two reads of the chip version, whose answer is known: the
//   first carries the block's last entry, the second must be the version word, so a reply too
//   many still on its way shows;
// - where every reply of the pass echoes its entry's index, the pass is certain;
// - otherwise two passes over the block must agree, each with its version word and with no
//   surplus frame seen during it (ReplyMatcher::surplusFrames): a reply taken for the wrong
//   request shifts the values of one pass and not the other's.
// A block is read again (a read changes nothing on the chip) until it is certain, up to
// PassesOfBlock passes; only certain entries are handed to the caller, in entry order.
//
// A write is carried out block by block too: where the board does not echo the written word, a
// surplus reply during a block means a refusal may have been missed, and the block is written
// again (writing the same values twice is harmless).
#pragma once

#include "link/BoardLink.h"
#include "ram/RamTable.h"

#include <functional>
#include <vector>

struct RamTransferResult {
    bool complete = false;
    bool aborted = false;  // the port was closed under the transfer
    bool stopped = false;  // the stop check asked to stop; the exchange in flight was finished
    bool doubtful = false; // a block's replies could not be told apart, however often it was read
    CarriedOut failure;    // an exchange without a good reply, when none of the above
    // Entries read and handed to the caller, or written and acknowledged, before the end.
    int entriesDone = 0;
    int blockStart = 0;     // the first entry of the block the transfer was at when it ended
    int passesRepeated = 0; // passes over a block beyond those a certain block needs
};

// Why a transfer that did not complete ended, as a clause ("no reply within 1000 ms", "the
// replies could not be told apart ..."); empty for one that completed.
QString RamTransferFailureText(const RamTransferResult &result);

class RamTransfer {
public:
    static constexpr int BlockEntries = 256;
    static constexpr int PassesOfBlock = 8; // read or written over one block at most

    explicit RamTransfer(BoardLink &link);

    // Asked before every exchange; true ends the transfer there with stopped set (Ctrl+C).
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    // cell(entry, value) for each entry once it is certain, in entry order; progress(n), n from
    // 0 to 8191, as the read goes on (it may go back when a block is read again). Stops at the
    // first exchange without a reply with status 100; entries handed over before stay.
    RamTransferResult read(const std::function<void(int entry, uint16_t value)> &cell,
                           const std::function<void(int n)> &progress);

    // Writes every entry in order; stops at the first exchange without a reply with status 100.
    RamTransferResult write(const RamValues &values, const std::function<void(int n)> &progress);

private:
    // One exchange; false, with the result's reason set, when it did not succeed.
    bool exchange(const CommandPayload &payload, RamTransferResult &result, ReplyFrame &reply);
    // Reads entries [first, end) and the two version reads after them; the reply words that
    // carry the entries. False when an exchange failed; marker tells whether the last answer
    // was the version word. progress(n) for the entries asked, n from first to end - 1.
    bool readPass(int first, int end, RamTransferResult &result, std::vector<uint32_t> &words, bool &marker,
                  const std::function<void(int n)> &progress);
    // The chip version word, read until two answers in a row agree.
    bool learnVersion(RamTransferResult &result);
    // Lets a reply too many arrive and be counted before the block starts over.
    void settle();

    BoardLink &m_link;
    std::function<bool()> m_stop;
    uint32_t m_version = 0;
};

// Telegrams of the RAM port: the entry index in data bits 31..16, a written value in 15..0.
CommandPayload RamReadPayload(int entry);
CommandPayload RamWritePayload(int entry, uint16_t value);
