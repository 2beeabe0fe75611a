// Reading and writing the chip's whole sine-wave RAM through the RAM_ACCESS register, one
// exchange per entry. A read answer comes one telegram late: the reply to the request for entry
// n carries entry n - 1, so a read sends 8193 requests, entry 8191 twice.
#pragma once

#include "link/BoardLink.h"
#include "ram/RamTable.h"

#include <functional>

struct RamTransferResult {
    bool complete = false;
    bool aborted = false; // the port was closed under the transfer
    bool stopped = false; // the stop check asked to stop; the exchange in flight was finished
    int failedExchange = -1; // the exchange without a good reply, when none of the above
    CarriedOut failure;      // what became of that exchange
    // Entries read and handed to the caller, or written and acknowledged, before the end.
    int entriesDone = 0;
};

class RamTransfer {
public:
    explicit RamTransfer(BoardLink &link);

    // Asked before every exchange; true ends the transfer there with stopped set (Ctrl+C).
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    // cell(entry, value) for each entry read, in order; progress(n) after each exchange.
    // Stops at the first exchange without a reply with status 100; entries read before stay.
    RamTransferResult read(const std::function<void(int entry, uint16_t value)> &cell,
                           const std::function<void(int n)> &progress);

    // Writes every entry in order; stops at the first exchange without a reply with status 100.
    RamTransferResult write(const RamValues &values, const std::function<void(int n)> &progress);

private:
    // Sends count requests in order; after each good reply calls handled(n, reply), and done(n)
    // tells how many entries are then done. Stops at the first exchange without a reply with
    // status 100, when the port is closed, or when the stop check says so.
    RamTransferResult run(int count, const std::function<CommandPayload(int n)> &request,
                          const std::function<void(int n, const ReplyFrame &reply)> &handled,
                          const std::function<int(int n)> &done);

    BoardLink &m_link;
    std::function<bool()> m_stop;
};

// Telegrams of the RAM port: the entry index in data bits 31..16, a written value in 15..0.
CommandPayload RamReadPayload(int entry);
CommandPayload RamWritePayload(int entry, uint16_t value);
