#include "ram/RamTransfer.h"

#include "link/LinkDebug.h"
#include "registers/RegisterMap.h"

#include <algorithm>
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
    bool known = false;  // the known answer came in its place: no reply too many shifted the pass
    bool clean = false;  // known, and no frame came besides the answers
    bool proven = false; // every reply proves itself by what it echoes
    bool refusal = false; // a refusal came that may answer a write of an earlier unit
    bool surplus = false; // a frame came besides the answers, which may be one displaced earlier
    std::vector<uint16_t> values;
    CarriedOut broke; // why it broke
};

class Transfer {
public:
    Transfer(BoardLink &link, RamTransferHooks hooks, bool writing, const RamValues &values)
        : m_link(link)
        , m_hooks(std::move(hooks))
        , m_writing(writing)
        , m_values(values)
    {
    }

    LinkTask<RamTransferResult> run()
    {
        if (!co_await learnVersion())
            co_return finish();
        while (m_next < RamEntries) {
            const int end = std::min(m_next + m_unit, RamEntries);
            m_result.unitEnd = end;
            const uint32_t startedAt = m_link.now();
            LinkTask<Pass> passing = m_writing ? writePass(m_next, end) : readPass(m_next, end);
            const Pass pass = co_await passing;
            if (pass.end == Pass::End::Failed)
                co_return finish();
            if (accepts(pass)) {
                take(pass, end);
            } else if (needsSecondPass(pass)) {
                m_earlier.push_back(pass.values);
            } else if (!co_await troubled(pass, startedAt)) {
                co_return finish();
            }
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

    // Reads [begin, end) and the two version reads after it.
    LinkTask<Pass> readPass(int begin, int end)
    {
        Pass pass;
        const uint64_t surplus = surplusFrames(RamReadAddressByte);
        bool indexes = true; // every word carries its entry's index
        // The reply to the request for an entry carries the entry asked for before it.
        const auto carried = [&](const CarriedOut &result, int entry) {
            const uint32_t word = ReplyData(result.reply);
            pass.values.push_back(RamValueOf(word));
            indexes = indexes && result.checked && RamEntryOf(word) == entry;
        };
        const auto brokenHere = [&](const std::optional<CarriedOut> &result) {
            Pass broke = broken(result);
            broke.surplus = surplusFrames(RamReadAddressByte) != surplus;
            return broke;
        };
        for (int entry = begin; entry < end; ++entry) {
            const std::optional<CarriedOut> result = co_await exchange(LinkRequest::ramRead(entry, limitMs()));
            if (!result || !result->done())
                co_return brokenHere(result);
            if (entry > begin)
                carried(*result, entry - 1);
            progress(entry);
        }
        // The first version read brings the last entry; the second answers with the version itself
        // unless a reply too many shifted the answers.
        std::optional<CarriedOut> result = co_await exchange(marker());
        if (!result || !result->done())
            co_return brokenHere(result);
        carried(*result, end - 1);
        result = co_await exchange(marker());
        if (!result || !result->done())
            co_return brokenHere(result);
        pass.known = ReplyData(result->reply) == m_version;
        pass.surplus = surplusFrames(RamReadAddressByte) != surplus;
        pass.clean = pass.known && !pass.surplus;
        // An index of 0 alone is what a board that echoes nothing leaves there.
        pass.proven = pass.known && indexes && end > 1;
        co_return pass;
    }

    // Writes [begin, end) and reads the version after it. Only a write's status tells anything:
    // a reply taken in the place of another carries a status all the same, so a doubled or late
    // one matters only where a refusal could hide behind it.
    LinkTask<Pass> writePass(int begin, int end)
    {
        Pass pass;
        const uint64_t refusals = m_link.surplusRefusals(RamWriteAddressByte);
        bool echoed = true;
        // Where the transfer ends inside the pass, the writes before that are known done where
        // each reply echoed its own.
        const auto endedAt = [&](int entry) {
            if (echoed && entry > begin) {
                m_units.push_back(Unit{begin, std::vector<uint16_t>(size_t(entry - begin)), m_link.now(), false});
                m_next = entry;
            }
            return broken(std::nullopt);
        };
        for (int entry = begin; entry < end; ++entry) {
            const std::optional<CarriedOut> result =
                co_await exchange(LinkRequest::ramWrite(entry, m_values[size_t(entry)], limitMs()));
            if (!result)
                co_return endedAt(entry);
            const bool proven = result->checked && m_link.replyMatcher().echoes(ReplyMatcher::Echo::WriteData);
            if (result->outcome == CarriedOut::Outcome::Refused && proven) {
                // The reply echoes this very write: the board refused this entry.
                m_result.failure = *result;
                m_result.unitEnd = entry + 1;
                co_return endedAt(entry);
            }
            if (!result->done()) {
                pass = broken(result);
                pass.refusal = result->outcome == CarriedOut::Outcome::Refused;
                co_return pass;
            }
            echoed = echoed && proven;
            progress(entry);
        }
        const std::optional<CarriedOut> result = co_await exchange(marker());
        if (!result || !result->done())
            co_return broken(result);
        pass.known = ReplyData(result->reply) == m_version;
        pass.refusal = m_link.surplusRefusals(RamWriteAddressByte) != refusals;
        pass.clean = !pass.refusal;
        pass.proven = echoed;
        pass.values.resize(size_t(end - begin));
        co_return pass;
    }

    bool accepts(const Pass &pass) const
    {
        if (pass.end != Pass::End::Whole)
            return false;
        if (pass.proven || (pass.clean && (m_writing || !m_careful)))
            return true;
        // After trouble a read's pass is certain where it agrees with an earlier one over the same
        // entries; it must have its known answer in place, so that it carries no shift to its end.
        // (A write cannot be compared: it must be clean.)
        if (m_writing || !pass.known)
            return false;
        const std::vector<uint16_t> &values = pass.values;
        return std::any_of(m_earlier.begin(), m_earlier.end(), [&](const std::vector<uint16_t> &earlier) {
            return earlier.size() >= values.size() && std::equal(values.begin(), values.end(), earlier.begin());
        });
    }

    // After trouble a clean read of entries no earlier pass covers is the first of the two that
    // must agree: not a doubt of its own.
    bool needsSecondPass(const Pass &pass) const
    {
        return !m_writing && m_careful && pass.end == Pass::End::Whole && pass.clean
               && std::none_of(m_earlier.begin(), m_earlier.end(),
                               [&](const std::vector<uint16_t> &earlier) { return earlier.size() >= pass.values.size(); });
    }

    void take(const Pass &pass, int end)
    {
        // A read taken on one clean pass, and any write not proven by its echo, may still meet
        // a late reply that shows otherwise.
        const bool provisional = !pass.proven && (m_writing || !m_careful);
        m_units.push_back(Unit{m_next, pass.values, m_link.now(), provisional});
        // Earlier passes that reach beyond these entries are earlier passes over the next ones.
        const auto taken = size_t(end - m_next);
        std::erase_if(m_earlier, [taken](const std::vector<uint16_t> &earlier) { return earlier.size() <= taken; });
        for (std::vector<uint16_t> &earlier : m_earlier)
            earlier.erase(earlier.begin(), earlier.begin() + std::ptrdiff_t(taken));
        m_next = end;
        m_limitScale = 1;
        if (end > m_furthest) {
            m_furthest = end;
            m_troubles = 0;
        }
        if (pass.clean && ++m_cleanInRow >= RamTransfer::CleanToTrust)
            m_careful = false;
        if (pass.clean)
            m_unit = std::min(RamTransfer::MaxUnit, m_unit * 2);
        handOver(false);
    }

    // A pass that was not certain: the entries are taken again, more carefully, and the units
    // taken on one pass within the reply limit before since (when the trouble may date from) with
    // them.
    LinkTask<bool> troubled(const Pass &pass, uint32_t since)
    {
        ++m_result.passesRepeated;
        qCInfo(lcLink, "RAM %s: entries %d..%d are taken again, a pass over them was in doubt",
               m_writing ? "write" : "read", m_next, std::min(m_next + m_unit, RamEntries) - 1);
        if (pass.end == Pass::End::Whole && !m_writing)
            m_earlier.push_back(pass.values);
        if (pass.end == Pass::End::Broken)
            m_lastBreak = pass.broke;
        // A reply lost is waited for longer next time, up to the board's limit: a slow board is
        // not taken for a lossy one, and a silent one is found out.
        if (pass.broke.outcome == CarriedOut::Outcome::NoReply)
            m_limitScale = std::min(m_limitScale * 2, 32u);
        m_careful = true;
        m_troubleSeen = true;
        m_cleanInRow = 0;
        m_unit = std::max(RamTransfer::MinUnit, m_unit / 2);
        // A frame too many, or a pass shifted by one, may be a reply displaced in a unit taken
        // lately; for a write only a refusal matters, which may belong to one.
        const bool displaced = m_writing ? pass.refusal : pass.surplus || (pass.end == Pass::End::Whole && !pass.known);
        if (displaced)
            reopenRecentUnits(since);
        if (++m_troubles >= RamTransfer::PassesOfUnit) {
            if (m_lastBreak.outcome == CarriedOut::Outcome::Refused)
                m_result.failure = m_lastBreak;
            else
                m_result.doubtful = true;
            co_return false;
        }
        // A reply too many may still be on its way.
        if (!co_await m_link.rest(m_link.settleMs()))
            co_return aborted();
        co_return true;
    }

    // Trouble now may be a reply displaced by a doubled one in a unit taken on one pass during the
    // last reply limit: those units are taken again, their values kept for comparison.
    void reopenRecentUnits(uint32_t since)
    {
        const uint32_t now = m_link.now();
        auto first = m_units.end();
        for (auto it = m_units.begin(); it != m_units.end(); ++it)
            if (it->provisional && ElapsedMs(now, it->takenAt) <= ElapsedMs(now, since) + BoardLink::ReplyLimitMs) {
                first = it;
                break;
            }
        if (first == m_units.end())
            return;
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
        // A write, and a read that met trouble, listen out the board's reply limit; a read that
        // met none, as long as this board takes for QuietExchanges exchanges.
        const uint32_t quiet = m_writing || m_troubleSeen
                                   ? BoardLink::ReplyLimitMs
                                   : std::clamp(RamTransfer::QuietExchanges * m_link.typicalExchangeMs(),
                                                m_link.settleMs(), BoardLink::ReplyLimitMs);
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
                pass.end = Pass::End::Broken;
                pass.refusal = pass.surplus = true;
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
            if (unit.provisional && !ending && ElapsedMs(now, unit.takenAt) <= BoardLink::ReplyLimitMs)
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
            m_result.unitEnd = std::min(m_result.entriesDone + m_unit, RamEntries);
        return m_result;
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
        const CarriedOut result = co_await m_link.exchange(request);
        ++m_result.exchanges;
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
        if (!result.done())
            m_troubleSeen = true;
        co_return result;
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
    int m_unit = RamTransfer::MaxUnit;
    bool m_careful = false;    // trouble was seen and not yet outlived
    bool m_troubleSeen = false; // in this transfer at all
    int m_cleanInRow = 0;
    int m_furthest = 0; // the furthest m_next has come
    int m_troubles = 0; // passes in doubt since it came that far
    int m_quietsAtEnd = 0;
    uint32_t m_limitScale = 1; // grows while replies are lost
    CarriedOut m_lastBreak;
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
