#include "ram/RamTransfer.h"

#include "link/LinkDebug.h"
#include "registers/RegisterMap.h"

#include <algorithm>

namespace {

constexpr uint8_t RamWriteAddressByte = RamReadAddressByte | WriteFlag;

CommandPayload versionRead()
{
    return MakePayload(Reg::CHIP_VERSION, 0);
}

// Every word carries its entry's index in bits 31..16, and one of them an index that is not 0,
// which no board leaves there by chance.
bool indexesEchoed(const std::vector<uint32_t> &words, int first)
{
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] >> 16 != uint32_t(first) + i)
            return false;
    return first + int(words.size()) > 1;
}

} // namespace

CommandPayload RamReadPayload(int entry)
{
    return MakePayload(Reg::RAM_ACCESS, uint32_t(entry) << 16);
}

CommandPayload RamWritePayload(int entry, uint16_t value)
{
    return MakePayload(WriteAddressByte(Reg::RAM_ACCESS), uint32_t(entry) << 16 | value);
}

QString RamTransferFailureText(const RamTransferResult &result)
{
    if (result.complete)
        return {};
    if (result.aborted)
        return CarriedOutFailureText({CarriedOut::Outcome::Aborted, {}});
    if (result.stopped)
        return QStringLiteral("stopped");
    if (result.doubtful) {
        const int first = result.blockStart;
        const int last = std::min(first + RamTransfer::BlockEntries, RamEntries) - 1;
        return QStringLiteral("the replies for entries %1..%2 could not be told from replies to other requests in %3 reads")
            .arg(first)
            .arg(last)
            .arg(RamTransfer::PassesOfBlock);
    }
    return CarriedOutFailureText(result.failure);
}

RamTransfer::RamTransfer(BoardLink &link)
    : m_link(link)
{
}

bool RamTransfer::exchange(const CommandPayload &payload, RamTransferResult &result, ReplyFrame &reply)
{
    if (m_stop && m_stop()) {
        result.stopped = true;
        return false;
    }
    const CarriedOut exchanged = m_link.CarryOut(payload);
    if (exchanged.outcome == CarriedOut::Outcome::Aborted) {
        result.aborted = true;
        return false;
    }
    if (!exchanged.done()) {
        result.failure = exchanged;
        return false;
    }
    reply = exchanged.reply;
    return true;
}

void RamTransfer::settle()
{
    m_link.listen(m_link.settleMs());
}

bool RamTransfer::learnVersion(RamTransferResult &result)
{
    // The first answer may still carry an entry latched by an earlier RAM read.
    for (int attempt = 0; attempt < PassesOfBlock; ++attempt) {
        uint32_t words[3] = {};
        for (uint32_t &word : words) {
            ReplyFrame reply;
            if (!exchange(versionRead(), result, reply))
                return false;
            word = ReplyData(reply);
        }
        if (words[1] == words[2]) {
            m_version = words[2];
            return true;
        }
        settle();
    }
    result.doubtful = true;
    return false;
}

bool RamTransfer::readPass(int first, int end, RamTransferResult &result, std::vector<uint32_t> &words, bool &marker,
                           const std::function<void(int n)> &progress)
{
    words.clear();
    ReplyFrame reply;
    // The reply to the request for an entry carries the entry asked for before it.
    for (int entry = first; entry < end; ++entry) {
        if (!exchange(RamReadPayload(entry), result, reply))
            return false;
        if (entry > first)
            words.push_back(ReplyData(reply));
        progress(entry);
    }
    // The first version read brings the last entry; the second answers with the version itself
    // unless a reply too many is still on its way.
    if (!exchange(versionRead(), result, reply))
        return false;
    words.push_back(ReplyData(reply));
    if (!exchange(versionRead(), result, reply))
        return false;
    marker = ReplyData(reply) == m_version;
    return true;
}

RamTransferResult RamTransfer::read(const std::function<void(int entry, uint16_t value)> &cell,
                                    const std::function<void(int n)> &progress)
{
    RamTransferResult result;
    if (!learnVersion(result))
        return result;
    bool echoing = false; // the block before was certain by its echoed indexes
    std::vector<uint32_t> words;
    std::vector<std::vector<uint32_t>> agreeing; // this block's passes that may agree with another
    for (int begin = 0; begin < RamEntries; begin += BlockEntries) {
        const int end = std::min(begin + BlockEntries, RamEntries);
        result.blockStart = begin;
        agreeing.clear();
        for (int pass = 0;; ++pass) {
            if (pass == PassesOfBlock) {
                result.doubtful = true;
                return result;
            }
            // Two passes fill the progress bar's share of the block half each, one pass all of it.
            const int share = echoing ? 1 : 2;
            const int half = pass % share;
            const auto shown = [&](int n) { progress(begin + (half * (end - begin) + n - begin) / share); };
            const uint64_t surplus = m_link.surplusFrames(RamReadAddressByte);
            bool marker = false;
            if (!readPass(begin, end, result, words, marker, shown))
                return result;
            echoing = marker && indexesEchoed(words, begin);
            if (echoing)
                break;
            if (!marker || m_link.surplusFrames(RamReadAddressByte) != surplus) {
                ++result.passesRepeated;
                qCInfo(lcLink, "RAM read: a pass over entries %d..%d was in doubt and is read again", begin, end - 1);
                settle(); // a reply too many may still be on its way
                continue;
            }
            if (std::find(agreeing.begin(), agreeing.end(), words) != agreeing.end())
                break;
            // Beyond the two that should agree, every pass is one more.
            result.passesRepeated += !agreeing.empty();
            agreeing.push_back(words);
        }
        for (int entry = begin; entry < end; ++entry)
            cell(entry, uint16_t(words[size_t(entry - begin)]));
        result.entriesDone = end;
    }
    result.complete = true;
    return result;
}

RamTransferResult RamTransfer::write(const RamValues &values, const std::function<void(int n)> &progress)
{
    RamTransferResult result;
    for (int begin = 0; begin < RamEntries; begin += BlockEntries) {
        const int end = std::min(begin + BlockEntries, RamEntries);
        result.blockStart = begin;
        for (int attempt = 0;; ++attempt) {
            if (attempt == PassesOfBlock) {
                result.doubtful = true;
                return result;
            }
            if (attempt > 0) {
                ++result.passesRepeated;
                qCInfo(lcLink, "RAM write: entries %d..%d are written again, their replies were in doubt", begin, end - 1);
            }
            const uint64_t surplus = m_link.surplusFrames(RamWriteAddressByte);
            for (int entry = begin; entry < end; ++entry) {
                ReplyFrame reply;
                if (!exchange(RamWritePayload(entry, values[size_t(entry)]), result, reply))
                    return result;
                result.entriesDone = std::max(result.entriesDone, entry + 1);
                progress(entry);
            }
            if (end == RamEntries)
                settle(); // a reply too many to the last writes is still on its way
            // A board that echoes the written word proves each reply its own.
            if (m_link.replyMatcher().echoes(ReplyMatcher::Echo::WriteData)
                || m_link.surplusFrames(RamWriteAddressByte) == surplus)
                break;
        }
    }
    result.complete = true;
    return result;
}
