#include "ram/RamTransfer.h"

#include "link/LinkDebug.h"
#include "registers/RegisterMap.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

QString RamTransferFailureText(const RamTransferResult &result)
{
    if (result.complete)
        return {};
    if (result.aborted)
        return CarriedOutFailureText({CarriedOut::Outcome::Aborted});
    if (result.stopped)
        return QStringLiteral("stopped");
    if (result.doubtful)
        return QStringLiteral("the replies for entries %1..%2 could not be told from replies to other requests in %3 passes")
            .arg(result.entriesDone)
            .arg(result.unitEnd - 1)
            .arg(RamTransfer::PassesOfUnit);
    return CarriedOutFailureText(result.failure);
}

namespace {

// Entries taken on one pass, not yet handed over.
struct Unit {
    int begin = 0;
    std::vector<uint16_t> values; // a read's
    std::vector<uint32_t> answers; // the number of the answer that carried each entry
    uint32_t takenAt = 0;
    // Taken on one clean pass with nothing else to prove it: certain once a reply limit has passed
    // after it without trouble.
    bool provisional = false;

    int end() const { return begin + int(values.size()); }
};

// One pass over [begin, end).
struct Pass {
    enum class End {
        Whole,  // every exchange had a good reply
        Broken, // one had none, or was refused: the pass is not clean
        Failed, // the transfer ends (closed, stopped, the board silent, a refusal that is certain)
    };
    End end = End::Whole;
    // An exchange had no good reply: the pass was closed there with its known answers, and covers
    // only the entries before that one (its values).
    bool cut = false;
    bool known = false;  // the known answer came in its place: no reply too many shifted the pass
    bool clean = false;  // known, and no frame came besides the answers
    bool proven = false; // every reply proves itself by what it echoes
    bool surplus = false; // a frame came besides the answers, which may be one displaced earlier
    // A write's: a refusal came besides the answers, or one came in its place where something
    // else came too (a frame besides the answers, the known answer out of place): it may answer
    // a write of an earlier unit, displaced by a doubled reply.
    bool refusalInDoubt = false;
    std::vector<uint16_t> values;
    std::vector<uint32_t> answers; // as a unit's
    CarriedOut broke; // why it broke
};

class Transfer {
public:
    Transfer(BoardLink &link, RamTransferHooks hooks, bool writing, const RamValues &values)
        : m_link(link)
        , m_hooks(std::move(hooks))
        , m_writing(writing)
        , m_values(values)
        , m_refusalsSeen(link.surplusRefusals(RamWriteAddressByte))
    {
    }

    LinkTask<RamTransferResult> run()
    {
        if (!co_await learnVersion())
            co_return finish();
        while (m_next < RamEntries) {
            const int end = std::min(m_next + unit(), RamEntries);
            m_result.unitEnd = end;
            const uint32_t startedAt = m_link.now();
            LinkTask<Pass> passing = m_writing ? writePass(m_next, end) : readPass(m_next, end);
            const Pass pass = co_await passing;
            if (pass.end == Pass::End::Failed)
                co_return finish();
            const Verdict verdict = judge(pass);
            // What a clean pass read and nothing proved is kept to compare the next pass with.
            // Only a clean one: a pass with a frame too many may hold a shift that a frame lost
            // undid before its end, and two passes shifted alike would agree.
            if (!m_writing && pass.clean && verdict.accepted == 0)
                m_earlier.push_back(pass.values);
            if (verdict.accepted > 0)
                take(pass, verdict);
            if (pass.clean && ++m_cleanInRow >= RamTransfer::CleanToTrust)
                m_careful = false;
            if (verdict.trouble && !co_await troubled(pass, startedAt))
                co_return finish();
            // The end of the RAM is certain only once nothing came late for the units before it.
            if (m_next == RamEntries && !co_await quietAfterLastUnits())
                co_return finish();
        }
        m_result.complete = true;
        co_return finish();
    }

private:
    // The chip version word, the known answer: read until two answers in a row agree. The first
    // answer may still carry an entry latched by an earlier RAM read.
    LinkTask<bool> learnVersion()
    {
        for (int attempt = 0; attempt < RamTransfer::PassesOfUnit; ++attempt) {
            uint32_t words[3] = {};
            bool whole = true;
            for (uint32_t &word : words) {
                const std::optional<CarriedOut> result = co_await exchange(marker());
                if (!result)
                    co_return false;
                whole = whole && result->done();
                word = ReplyData(result->reply);
            }
            if (whole && words[1] == words[2]) {
                m_version = words[2];
                co_return true;
            }
            if (!co_await m_link.rest(m_link.settleMs()))
                co_return aborted();
        }
        m_result.doubtful = true;
        co_return false;
    }

    // Reads [begin, end) and the two version reads after it. Where a reply is lost or refused,
    // the pass is closed there with the version reads, so that the entries before it count.
    LinkTask<Pass> readPass(int begin, int end)
    {
        Pass pass;
        const uint64_t surplus = surplusFrames(RamReadAddressByte);
        bool indexes = true; // every word carries its entry's index
        // The reply to the request for an entry carries the entry asked for before it.
        const auto carried = [&](const CarriedOut &result, int entry) {
            const uint32_t word = ReplyData(result.reply);
            pass.values.push_back(RamValueOf(word));
            pass.answers.push_back(lastAnswer());
            indexes = indexes && result.checked && RamEntryOf(word) == entry;
        };
        const auto brokenHere = [&](const std::optional<CarriedOut> &result) {
            Pass broke = broken(result);
            broke.surplus = surplusFrames(RamReadAddressByte) != surplus;
            return broke;
        };
        int entry = begin;
        for (; entry < end; ++entry) {
            const std::optional<CarriedOut> result = co_await exchange(LinkRequest::ramRead(entry, limitMs()));
            if (!result)
                co_return brokenHere(result);
            if (!result->done()) {
                pass.cut = true;
                pass.broke = *result;
                break;
            }
            if (entry > begin)
                carried(*result, entry - 1);
            progress(entry);
        }
        // The reply that was lost carried the entry before the one asked for: the pass ends two
        // entries short of it.
        if (pass.cut && entry - 1 <= begin)
            co_return brokenHere(pass.broke);
        // The first version read brings the last entry (where the pass was cut, one not kept);
        // the second answers with the version itself unless a reply too many shifted the answers.
        std::optional<CarriedOut> result = co_await exchange(marker());
        if (!result || !result->done())
            co_return brokenHere(result);
        if (!pass.cut)
            carried(*result, end - 1);
        result = co_await exchange(marker());
        if (!result || !result->done())
            co_return brokenHere(result);
        pass.known = ReplyData(result->reply) == m_version;
        pass.surplus = surplusFrames(RamReadAddressByte) != surplus;
        pass.clean = pass.known && !pass.surplus && !pass.cut;
        // An index of 0 alone is what a board that echoes nothing leaves there.
        pass.proven = pass.known && indexes && begin + int(pass.values.size()) > 1;
        co_return pass;
    }

    // Writes [begin, end) and reads the version after it. Only a write's status tells anything:
    // a reply taken in the place of another carries a status all the same, so a doubled or late
    // reply matters only where a refusal could hide behind it. Where a write is refused or its
    // reply lost, the pass is closed there: the writes before it count, that one is written again.
    LinkTask<Pass> writePass(int begin, int end)
    {
        Pass pass;
        // A refusal that came besides the answers since the last pass ended is this one's too.
        const uint64_t refusals = m_refusalsSeen;
        const uint64_t surplus = surplusFrames(RamWriteAddressByte);
        bool echoed = true;
        bool refused = false;
        uint64_t surplusAtRefusal = 0;
        int entry = begin;
        for (; entry < end; ++entry) {
            const std::optional<CarriedOut> result =
                co_await exchange(LinkRequest::ramWrite(entry, m_values[size_t(entry)], limitMs()));
            if (!result) {
                // The transfer ends: the writes before are known done where each echoed its own.
                if (echoed && entry > begin) {
                    m_units.push_back(Unit{begin, std::vector<uint16_t>(size_t(entry - begin)), pass.answers, m_link.now(), false});
                    m_next = entry;
                }
                co_return broken(result);
            }
            if (!result->done()) {
                pass.cut = true;
                pass.broke = *result;
                refused = result->outcome == CarriedOut::Outcome::Refused;
                surplusAtRefusal = surplusFrames(RamWriteAddressByte);
                // A refusal that echoes this very write is the write's own.
                echoed = echoed && result->checked && m_link.replyMatcher().echoes(ReplyMatcher::Echo::WriteData);
                break;
            }
            echoed = echoed && result->checked && m_link.replyMatcher().echoes(ReplyMatcher::Echo::WriteData);
            pass.answers.push_back(lastAnswer());
            progress(entry);
        }
        if (entry > begin) {
            const std::optional<CarriedOut> result = co_await exchange(marker());
            if (!result || !result->done())
                co_return broken(result);
            pass.known = ReplyData(result->reply) == m_version;
        }
        pass.surplus = surplusFrames(RamWriteAddressByte) != surplus;
        // A refusal taken for a write is another write's when that write's own reply comes
        // after it: besides the answers, or as the known answer's.
        pass.refusalInDoubt = m_link.surplusRefusals(RamWriteAddressByte) != refusals
                              || (refused && !echoed
                                  && (surplusFrames(RamWriteAddressByte) != surplusAtRefusal || (entry > begin && !pass.known)));
        m_refusalsSeen = m_link.surplusRefusals(RamWriteAddressByte);
        // A pass whose known answer came out of place leaves a reply too many on its way, to be
        // let pass before the next.
        pass.clean = !pass.cut && !pass.refusalInDoubt && (pass.known || entry == begin);
        pass.proven = echoed;
        pass.values.resize(size_t(entry - begin));
        if (entry == begin) {
            Pass broke = broken(pass.broke);
            broke.refusalInDoubt = pass.refusalInDoubt;
            co_return broke;
        }
        co_return pass;
    }

    // What a pass makes certain: how many of its entries, from its first on, and how many of
    // those stand proven (by their echo, or by an earlier pass they agree with) rather than on
    // the one clean pass; and whether it showed trouble (a reply lost or refused, a frame besides
    // the answers, the known answer out of place, a disagreement with an earlier pass).
    struct Verdict {
        size_t accepted = 0;
        size_t proven = 0;
        bool trouble = false;
    };
    Verdict judge(const Pass &pass) const
    {
        if (pass.end != Pass::End::Whole)
            return {0, 0, true};
        const size_t all = pass.values.size();
        // A write's reply tells only its status: the writes before a cut count where no refusal
        // may belong to one of them.
        if (m_writing) {
            const size_t accepted = pass.refusalInDoubt ? 0 : all;
            return {accepted, pass.proven ? accepted : 0, !pass.clean};
        }
        if (pass.proven)
            return {all, all, pass.cut};
        // A read must have its known answer in place, so that it carries no shift to its end.
        if (!pass.known)
            return {0, 0, true};
        size_t agreed = 0;
        bool differs = false;
        for (const std::vector<uint16_t> &earlier : m_earlier) {
            const size_t common = std::min(earlier.size(), all);
            const auto differ = std::mismatch(earlier.begin(), earlier.begin() + std::ptrdiff_t(common), pass.values.begin());
            const auto same = size_t(differ.first - earlier.begin());
            agreed = std::max(agreed, same);
            differs = differs || same < common;
        }
        // Before trouble that could hide a shift, a clean pass is certain by itself, and so is a
        // pass cut at a reply lost or refused up to the cut, its known answer in place and no
        // frame besides the answers; after such trouble a read is certain only where it agrees
        // with an earlier pass over the same entries.
        if (!pass.surplus && !differs && !m_careful)
            return {all, agreed, pass.cut};
        return {agreed, agreed, pass.cut || pass.surplus || differs};
    }

    // Takes the first `verdict.accepted` entries of the pass as certain.
    void take(const Pass &pass, const Verdict &verdict)
    {
        const size_t count = verdict.accepted;
        // What rests on one clean pass alone may still meet a late reply that shows otherwise.
        const auto takeUnit = [&](size_t from, size_t to, bool provisional) {
            if (to > from)
                m_units.push_back(Unit{m_next + int(from),
                                       {pass.values.begin() + std::ptrdiff_t(from), pass.values.begin() + std::ptrdiff_t(to)},
                                       {pass.answers.begin() + std::ptrdiff_t(from), pass.answers.begin() + std::ptrdiff_t(to)},
                                       m_link.now(), provisional});
        };
        takeUnit(0, verdict.proven, false);
        takeUnit(verdict.proven, count, true);
        // Earlier passes that reach beyond these entries are earlier passes over the next ones,
        // and so is what this pass read beyond them.
        std::erase_if(m_earlier, [count](const std::vector<uint16_t> &earlier) { return earlier.size() <= count; });
        for (std::vector<uint16_t> &earlier : m_earlier)
            earlier.erase(earlier.begin(), earlier.begin() + std::ptrdiff_t(count));
        if (!m_writing && pass.clean && pass.values.size() > count)
            m_earlier.emplace_back(pass.values.begin() + std::ptrdiff_t(count), pass.values.end());
        m_next += int(count);
        // Replies came in time again: a lost one is given up on at this board's pace again.
        m_limitScale = 1;
        m_troubles = 0;
        handOver(false);
    }

    // A pass that was not certain: the entries are taken again, more carefully, and the units
    // taken on one pass within the reply limit before since (when the trouble may date from) with
    // them.
    LinkTask<bool> troubled(const Pass &pass, uint32_t since)
    {
        ++m_result.passesRepeated;
        qCInfo(lcLink, "RAM %s: entries %d..%d are taken again, a pass over them was in doubt",
               m_writing ? "write" : "read", m_next, std::min(m_next + unit(), RamEntries) - 1);
        const bool broke = pass.end == Pass::End::Broken || pass.cut;
        if (broke)
            m_lastBreak = pass.broke;
        if (broke && pass.broke.outcome == CarriedOut::Outcome::NoReply) {
            // A reply lost is waited for longer next time, up to the board's limit: a slow board
            // is not taken for a lossy one, and a silent one is found out.
            m_limitScale = std::min(m_limitScale * 2, 32u);
            // A reply lost is what could undo a shift unseen: from then on a read's unit is
            // certain only where two passes agree.
            m_careful = true;
        }
        m_cleanInRow = 0;
        // A frame too many, or a pass shifted by one, may be a reply displaced in a unit taken
        // lately; for a write only a refusal matters, which may belong to one.
        const bool displaced = m_writing ? pass.refusalInDoubt : pass.surplus || (pass.end == Pass::End::Whole && !pass.known);
        if (displaced)
            reopenRecentUnits(since);
        // Trouble that comes back at the same entries, or without end, ends the transfer.
        if (++m_troubles >= RamTransfer::PassesOfUnit || m_result.passesRepeated > RamTransfer::MostPassesRepeated) {
            if (m_lastBreak.outcome == CarriedOut::Outcome::Refused)
                m_result.failure = m_lastBreak;
            else
                m_result.doubtful = true;
            co_return false;
        }
        // A reply too many may still be on its way, unless every request had its one reply: the one
        // a shift leaves behind comes about an exchange after the last answer.
        const bool balanced = pass.end == Pass::End::Whole && pass.known && !pass.surplus
                              && pass.broke.outcome == CarriedOut::Outcome::Refused;
        if (!balanced && !co_await m_link.rest(2 * m_link.typicalExchangeMs() + 1))
            co_return aborted();
        co_return true;
    }

    // Trouble now may be a reply that the board held back, from a unit taken on one pass, whose
    // place a doubled or repeated reply took. The entries carried by replies to requests sent so
    // short a time before since that a reply held back from them could come after it are taken
    // again, their values kept for comparison. A read's entry can have been carried by a doubled
    // reply only where an answer of the second before carried the same word; a write's reply
    // tells nothing of that kind.
    void reopenRecentUnits(uint32_t since)
    {
        const auto atRisk = [&](uint32_t answer) {
            return int32_t(m_answers[answer].sent - since) >= -int32_t(displacedMs()) && (m_writing || repeated(answer));
        };
        auto first = m_units.begin();
        size_t from = 0;
        for (; first != m_units.end(); ++first) {
            if (!first->provisional)
                continue;
            from = size_t(std::find_if(first->answers.begin(), first->answers.end(), atRisk) - first->answers.begin());
            if (from < first->answers.size())
                break;
        }
        if (first == m_units.end())
            return;
        // The entries before those stay taken.
        if (from > 0) {
            Unit kept{first->begin,
                      {first->values.begin(), first->values.begin() + std::ptrdiff_t(from)},
                      {first->answers.begin(), first->answers.begin() + std::ptrdiff_t(from)},
                      first->takenAt, true};
            first->begin += int(from);
            first->values.erase(first->values.begin(), first->values.begin() + std::ptrdiff_t(from));
            first->answers.erase(first->answers.begin(), first->answers.begin() + std::ptrdiff_t(from));
            first = std::next(m_units.insert(first, std::move(kept)));
        }
        const int begin = first->begin;
        std::vector<uint16_t> values;
        for (auto it = first; it != m_units.end(); ++it)
            values.insert(values.end(), it->values.begin(), it->values.end());
        m_units.erase(first, m_units.end());
        if (!m_writing) {
            // What those units read, followed by each pass over the entries after them, is an
            // earlier pass over the entries from begin on.
            std::vector<std::vector<uint16_t>> earlier{values};
            for (const std::vector<uint16_t> &later : m_earlier) {
                earlier.push_back(values);
                earlier.back().insert(earlier.back().end(), later.begin(), later.end());
            }
            m_earlier = std::move(earlier);
        }
        m_next = begin;
    }

    // After the last unit: where trouble was seen, or for a write, the units taken on one pass
    // lately are certain only once a reply limit has passed after them with nothing coming.
    LinkTask<bool> quietAfterLastUnits()
    {
        const auto newest = std::find_if(m_units.rbegin(), m_units.rend(), [](const Unit &u) { return u.provisional; });
        if (newest == m_units.rend())
            co_return true;
        // Trouble that keeps coming back after the end would keep the transfer from ending.
        if (++m_quietsAtEnd > RamTransfer::PassesOfUnit) {
            m_result.doubtful = true;
            co_return false;
        }
        const uint32_t quiet = displacedMs();
        const uint32_t age = ElapsedMs(m_link.now(), newest->takenAt);
        if (age <= quiet) {
            // A read fears any late frame, a write a late refusal.
            const auto late = [this] {
                return m_writing ? m_link.surplusRefusals(RamWriteAddressByte) : surplusFrames(RamReadAddressByte);
            };
            const uint64_t before = late();
            const uint32_t restFrom = m_link.now();
            if (!co_await m_link.rest(quiet + 1 - age))
                co_return aborted();
            if (late() != before) {
                Pass pass;
                pass.refusalInDoubt = pass.surplus = true;
                co_return co_await troubled(pass, restFrom);
            }
        }
        co_return true;
    }

    // Hands over the units at the front that are certain; all of them when the transfer ends.
    void handOver(bool ending)
    {
        const uint32_t now = m_link.now();
        while (!m_units.empty()) {
            const Unit &unit = m_units.front();
            if (unit.provisional && !ending && ElapsedMs(now, unit.takenAt) <= displacedMs())
                break;
            // A write's provisional unit is known written only once its time has passed.
            if (ending && m_writing && unit.provisional && !m_result.complete)
                break;
            if (!m_writing && m_hooks.cell)
                for (size_t i = 0; i < unit.values.size(); ++i)
                    m_hooks.cell(unit.begin + int(i), unit.values[i]);
            m_result.entriesDone = unit.end();
            m_units.pop_front();
        }
    }

    RamTransferResult finish()
    {
        if (m_result.complete)
            m_next = RamEntries;
        handOver(true);
        if (!m_result.complete && m_result.unitEnd <= m_result.entriesDone)
            m_result.unitEnd = std::min(m_result.entriesDone + unit(), RamEntries);
        return m_result;
    }

    // A pass costs two known answers, and trouble about the unit it was in: units are as long as
    // suits the trouble seen so far (the longest while there was none), and shorter still while
    // trouble keeps coming at the same entries.
    int unit() const
    {
        const double rate = double(m_result.passesRepeated) / double(m_result.exchanges + RamEntries);
        const int best = rate > 0 ? int(std::sqrt(2 / rate)) : RamTransfer::MaxUnit;
        return std::clamp(best >> std::min(m_troubles, 8), RamTransfer::MinUnit, RamTransfer::MaxUnit);
    }

    // How long after a unit was taken on one pass a reply displaced from it may still come, that
    // is how far behind the replies that follow it a board may hold one back: a refusal as far as
    // 256 exchanges take on this board, a read's reply as far as 64 (its end costs that long to
    // listen out, and a wrong value is what it guards against, not a write left undone). A board
    // seen losing replies from sight may be holding them back for longer: while the care that
    // follows lasts, reads compare passes, and writes listen out the board's whole reply limit.
    uint32_t displacedMs() const
    {
        if (m_writing && m_careful)
            return BoardLink::ReplyLimitMs;
        const uint32_t exchanges = m_writing ? RamTransfer::RefusalExchanges : RamTransfer::QuietExchanges;
        return std::clamp(exchanges * m_link.typicalExchangeMs(), m_link.settleMs(), BoardLink::ReplyLimitMs);
    }

    LinkRequest marker() const { return LinkRequest::markerRead(Reg::CHIP_VERSION, limitMs()); }

    // A lost reply is given up on well past this board's usual answer, and asked for again.
    uint32_t limitMs() const
    {
        return std::clamp<uint32_t>((8 * m_link.typicalExchangeMs() + 20) * m_limitScale, 50, BoardLink::ReplyLimitMs);
    }

    // Frames besides the answers that could have been taken for a RAM answer or a known one.
    uint64_t surplusFrames(uint8_t ramAddress) const
    {
        return m_link.surplusFrames(ramAddress) + m_link.surplusFrames(Reg::CHIP_VERSION);
    }

    // One exchange; none when the transfer ends here (the result says why).
    LinkTask<std::optional<CarriedOut>> exchange(LinkRequest request)
    {
        if (m_hooks.stop && m_hooks.stop()) {
            m_result.stopped = true;
            co_return std::nullopt;
        }
        const uint32_t sent = m_link.now();
        const CarriedOut result = co_await m_link.exchange(request);
        ++m_result.exchanges;
        if (result.done())
            m_answers.push_back({sent, RamValueOf(ReplyData(result.reply))});
        switch (result.outcome) {
        case CarriedOut::Outcome::Aborted:
            m_result.aborted = true;
            co_return std::nullopt;
        case CarriedOut::Outcome::NotSent:
            m_result.failure = result;
            co_return std::nullopt;
        case CarriedOut::Outcome::NoReply:
            // Nothing at all for the board's whole limit: it is gone, not one reply lost.
            if (m_link.quietMs() > BoardLink::ReplyLimitMs) {
                m_result.failure = result;
                co_return std::nullopt;
            }
            break;
        default:
            break;
        }
        co_return result;
    }

    uint32_t lastAnswer() const { return uint32_t(m_answers.size() - 1); }

    // Whether an answer taken within the board's reply limit before this one carried the same word,
    // so that this one may have been a copy of it.
    bool repeated(uint32_t answer) const
    {
        const Answer &mine = m_answers[answer];
        for (uint32_t k = answer; k-- > 0 && ElapsedMs(mine.sent, m_answers[k].sent) <= BoardLink::ReplyLimitMs;)
            if (m_answers[k].value == mine.value)
                return true;
        return false;
    }

    Pass broken(const std::optional<CarriedOut> &result)
    {
        Pass pass;
        pass.end = result ? Pass::End::Broken : Pass::End::Failed;
        if (result)
            pass.broke = *result;
        return pass;
    }

    bool aborted()
    {
        m_result.aborted = true;
        return false;
    }

    void progress(int n)
    {
        if (m_hooks.progress)
            m_hooks.progress(n);
    }

    BoardLink &m_link;
    RamTransferHooks m_hooks;
    const bool m_writing;
    const RamValues &m_values;
    uint32_t m_version = 0;
    RamTransferResult m_result;
    int m_next = 0; // the first entry not yet taken
    bool m_careful = false;    // trouble was seen and not yet outlived
    int m_cleanInRow = 0;
    int m_troubles = 0; // passes in doubt since the last entries were taken
    int m_quietsAtEnd = 0;
    uint64_t m_refusalsSeen; // refusals besides the answers up to the end of the last write pass
    uint32_t m_limitScale = 1; // grows while replies are lost
    CarriedOut m_lastBreak;
    // Every good answer of the transfer, in order: when its request was sent, and the RAM value
    // its word carries.
    struct Answer {
        uint32_t sent;
        uint16_t value;
    };
    std::vector<Answer> m_answers;
    std::deque<Unit> m_units;                   // taken, not yet handed over, in entry order
    std::vector<std::vector<uint16_t>> m_earlier; // passes over the entries from m_next on
};

} // namespace

LinkTask<RamTransferResult> ReadRam(BoardLink &link, RamTransferHooks hooks)
{
    const RamValues none{};
    Transfer transfer(link, std::move(hooks), false, none);
    co_return co_await transfer.run();
}

LinkTask<RamTransferResult> WriteRam(BoardLink &link, RamValues values, RamTransferHooks hooks)
{
    Transfer transfer(link, std::move(hooks), true, values);
    co_return co_await transfer.run();
}
