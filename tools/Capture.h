// A capture run: the chosen registers read round-robin over the board link, one exchange at a
// time and as fast as the link allows, each value stamped with the time its reply was taken,
// until the capture's length has passed, the caller asks it to stop, or an exchange fails. A
// sample is kept only when it is as certain as a polled value: a reply that does not pass the
// board's checks counts once nothing else came while the link listened after it; a doubtful one
// is left out and the run goes on. It runs as a job on the link, with the status poll paused.
#pragma once

#include "link/BoardLink.h"
#include "link/LinkTask.h"

#include <cstdint>
#include <functional>
#include <vector>

// The longest capture: the time that the scope's sample rings keep whole at the fastest rate.
inline constexpr double MaxCaptureMs = 60000;

struct CaptureResult {
    enum class End {
        Complete, // the capture's length has passed (or there was nothing to read)
        Stopped,  // the caller asked it to stop
        Failed,   // an exchange had no good reply
        Aborted,  // the port was closed under an exchange
    };
    End end = End::Complete;
    int samples = 0;         // good replies taken and handed on
    int doubtful = 0;        // replies left out because they could have been another request's
    int failedExchange = -1; // for Failed and Aborted: the exchange (0 first) that ended the run
    int failedChannel = -1;  // its index in the addresses
    CarriedOut failure{CarriedOut::Outcome::Done}; // what became of it
};

// Reads addresses in turn, starting over after the last, and hands each value (the register's
// number, sign-extended as the poll does) to sample with its channel index and the time nowMs()
// gave right after the reply. nowMs counts from the capture's time 0. Before each exchange it
// ends when stopRequested() says so or durationMs have passed; a reply taken at or after
// durationMs ends the run without being handed on.
LinkTask<CaptureResult> RunCapture(BoardLink &link, std::vector<uint8_t> addresses, double durationMs,
                                   std::function<double()> nowMs,
                                   std::function<void(int channel, double timeMs, int64_t value)> sample,
                                   std::function<bool()> stopRequested);
