#include "tools/Capture.h"

#include "registers/RegisterText.h"

CaptureResult RunCapture(BoardLink &link, std::span<const uint8_t> addresses, double durationMs,
                         const std::function<double()> &nowMs,
                         const std::function<void(int channel, double timeMs, int64_t value)> &sample,
                         const std::function<bool()> &stopRequested)
{
    CaptureResult result;
    if (addresses.empty())
        return result;
    for (int exchange = 0, channel = 0;; ++exchange, channel = (channel + 1) % int(addresses.size())) {
        if (stopRequested()) {
            result.end = CaptureResult::End::Stopped;
            return result;
        }
        if (nowMs() >= durationMs)
            return result;
        const uint8_t address = addresses[size_t(channel)];
        const CarriedOut exchanged = link.CarryOut(MakePayload(address, 0));
        const double timeMs = nowMs();
        if (!exchanged.done()) {
            result.end = exchanged.outcome == CarriedOut::Outcome::Aborted ? CaptureResult::End::Aborted
                                                                           : CaptureResult::End::Failed;
            result.failedExchange = exchange;
            result.failedChannel = channel;
            result.failure = exchanged;
            return result;
        }
        if (timeMs >= durationMs)
            return result;
        sample(channel, timeMs, RegisterNumber(RegisterAt(address), ReplyData(exchanged.reply)));
        ++result.samples;
    }
}
