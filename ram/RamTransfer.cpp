#include "ram/RamTransfer.h"

#include "registers/RegisterMap.h"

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

std::optional<ReplyFrame> RamTransfer::exchange(const CommandPayload &payload)
{
    const std::optional<ReplyFrame> reply = m_link.Exchange(payload);
    if (reply && ReplyStatus(*reply) == ReplyStatusGood)
        return reply;
    return std::nullopt;
}

RamTransferResult RamTransfer::read(const std::function<void(int entry, uint16_t value)> &cell,
                                    const std::function<void(int n)> &progress)
{
    RamTransferResult result;
    // Request n asks for entry n (the last one twice); its reply answers request n - 1.
    for (int n = 0; n <= RamEntries; ++n) {
        const int requested = n < RamEntries ? n : RamEntries - 1;
        const std::optional<ReplyFrame> reply = exchange(RamReadPayload(requested));
        if (m_link.operationAborted()) {
            result.aborted = true;
            return result;
        }
        if (!reply) {
            result.failedExchange = n;
            return result;
        }
        if (n > 0)
            cell(n - 1, uint16_t(ReplyData(*reply)));
        if (n < RamEntries)
            progress(n);
    }
    result.complete = true;
    return result;
}

RamTransferResult RamTransfer::write(const RamValues &values, const std::function<void(int n)> &progress)
{
    RamTransferResult result;
    for (int n = 0; n < RamEntries; ++n) {
        const std::optional<ReplyFrame> reply = exchange(RamWritePayload(n, values[n]));
        if (m_link.operationAborted()) {
            result.aborted = true;
            return result;
        }
        if (!reply) {
            result.failedExchange = n;
            return result;
        }
        progress(n);
    }
    result.complete = true;
    return result;
}
