#include "registers/RegisterReads.h"

#include "registers/RegisterText.h"

#include <algorithm>
#include <numeric>

QString RegisterReads::failureText(const QString &why) const
{
    return QStringLiteral("read of %1: %2").arg(ReadName(*failed), why);
}

LinkTask<RegisterReads> ReadRegisters(BoardLink &link, std::vector<const RegisterInfo *> registers, int tries)
{
    RegisterReads reads;
    std::vector<CarriedOut> results(registers.size());
    std::vector<size_t> unsure(registers.size());
    std::iota(unsure.begin(), unsure.end(), size_t(0));
    std::vector<uint64_t> surplus(registers.size());
    const auto fail = [&](size_t i, const CarriedOut &result) {
        reads.failed = registers[i];
        reads.failure = result;
        return reads;
    };
    for (int attempt = 0; attempt < std::max(tries, 1) && !unsure.empty(); ++attempt) {
        for (const size_t i : unsure) {
            surplus[i] = link.surplusFrames(registers[i]->address);
            results[i] = co_await link.exchange(LinkRequest::batchRead(registers[i]->address));
            if (!results[i].done())
                co_return fail(i, results[i]);
        }
        // Ended while listening after the batch: the listening belongs to the last read of it.
        if (!co_await link.rest(link.settleMs()))
            co_return fail(unsure.back(), {CarriedOut::Outcome::Aborted});
        // In doubt: a frame came meanwhile that could have been its answer, or the reply carried
        // an entry of a RAM read sent before it instead of the register's value.
        std::erase_if(unsure, [&](size_t i) {
            return link.surplusFrames(registers[i]->address) == surplus[i] && !results[i].ramEntry;
        });
    }
    if (!unsure.empty()) {
        CarriedOut doubtful = results[unsure.front()];
        doubtful.outcome = CarriedOut::Outcome::Doubtful;
        co_return fail(unsure.front(), doubtful);
    }
    for (const CarriedOut &result : results)
        reads.words.push_back(ReplyData(result.reply));
    co_return reads;
}
