/*
 * Runs the capture as a coroutine on the link. The channel cycles through the addresses while the
 * exchange counter counts every request, and both advance after a skipped doubtful reply too. An
 * empty address list returns at once as Complete with no samples.
 */
#include "tools/Capture.h"

#include "registers/RegisterText.h"

LinkTask<CaptureResult> RunCapture(BoardLink &link, std::vector<uint8_t> addresses, double durationMs,
                                   std::function<double()> nowMs,
                                   std::function<void(int channel, double timeMs, int64_t value)> sample,
                                   std::function<bool()> stopRequested)
{
    CaptureResult result;
    if (addresses.empty())
        co_return result;
    for (int exchange = 0, channel = 0;; ++exchange, channel = (channel + 1) % int(addresses.size())) {
        if (stopRequested()) {
            result.end = CaptureResult::End::Stopped;
            co_return result;
        }
        if (nowMs() >= durationMs)
            co_return result;
        const uint8_t address = addresses[size_t(channel)];
        const CarriedOut exchanged = co_await link.exchange(LinkRequest::sampleRead(address));
        const double timeMs = nowMs();
        if (exchanged.outcome == CarriedOut::Outcome::Doubtful) {
            ++result.doubtful;
            continue;
        }
        // Any other outcome that is not done ends the run and records which exchange and channel
        // it was.
        if (!exchanged.done()) {
            result.end = exchanged.outcome == CarriedOut::Outcome::Aborted ? CaptureResult::End::Aborted
                                                                           : CaptureResult::End::Failed;
            result.failedExchange = exchange;
            result.failedChannel = channel;
            result.failure = exchanged;
            co_return result;
        }
        // Checked again after the reply, since the exchange itself may have carried the time past
        // durationMs.
        if (timeMs >= durationMs)
            co_return result;
        sample(channel, timeMs, RegisterNumber(RegisterAt(address), ReplyData(exchanged.reply)));
        ++result.samples;
    }
}
