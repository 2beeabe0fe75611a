#include "ram/RamTransfer.h"

#include "registers/RegisterMap.h"

#include <algorithm>

CommandPayload RamReadPayload(int entry)
{
    return MakePayload(Reg::RAM_ACCESS, uint32_t(entry) << 16);
}

CommandPayload RamWritePayload(int entry, uint16_t value)
{
    return MakePayload(WriteAddressByte(Reg::RAM_ACCESS), uint32_t(entry) << 16 | value);
}

RamTransfer::RamTransfer(BoardLink &link)
    : m_link(link)
{
}

RamTransferResult RamTransfer::run(int count, const std::function<CommandPayload(int n)> &request,
                                   const std::function<void(int n, const ReplyFrame &reply)> &handled,
                                   const std::function<int(int n)> &done)
{
    RamTransferResult result;
    for (int n = 0; n < count; ++n) {
        if (m_stop && m_stop()) {
            result.stopped = true;
            return result;
        }
        const CarriedOut exchanged = m_link.CarryOut(request(n));
        if (exchanged.outcome == CarriedOut::Outcome::Aborted) {
            result.aborted = true;
            return result;
        }
        if (!exchanged.done()) {
            result.failedExchange = n;
            result.failure = exchanged;
            return result;
        }
        handled(n, exchanged.reply);
        result.entriesDone = done(n);
    }
    result.complete = true;
    return result;
}

RamTransferResult RamTransfer::read(const std::function<void(int entry, uint16_t value)> &cell,
                                    const std::function<void(int n)> &progress)
{
    // Request n asks for entry n (the last one twice); its reply answers request n - 1.
    return run(
        RamEntries + 1, [](int n) { return RamReadPayload(std::min(n, RamEntries - 1)); },
        [&](int n, const ReplyFrame &reply) {
            if (n > 0)
                cell(n - 1, uint16_t(ReplyData(reply)));
            if (n < RamEntries)
                progress(n);
        },
        [](int n) { return n; }); // the reply to request n completes entry n - 1
}

RamTransferResult RamTransfer::write(const RamValues &values, const std::function<void(int n)> &progress)
{
    return run(
        RamEntries, [&values](int n) { return RamWritePayload(n, values[n]); },
        [&progress](int n, const ReplyFrame &) { progress(n); }, [](int n) { return n + 1; });
}
