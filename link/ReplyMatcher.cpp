#include "link/ReplyMatcher.h"

#include "link/LinkDebug.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcLink, "krv836.link", QtWarningMsg)

namespace {

bool checksumFits(const uint8_t *frame)
{
    return Checksum(frame, PayloadSize) == frame[PayloadSize];
}

} // namespace

void ReplyMatcher::reset()
{
    m_received.clear();
    m_inFlight = false;
    m_framing = Framing::Undecided;
    m_matches = 0;
    m_unfilled = 0;
    m_lastChecked = false;
    m_requestIsRamRead = false;
    m_expected = {};
    std::fill(std::begin(m_previous), std::end(m_previous), 0u);
    std::fill(std::begin(m_echoes), std::end(m_echoes), false);
}

void ReplyMatcher::requestSent(const CommandFrame &frame)
{
    m_received.clear();
    m_inFlight = true;
    m_addressByte = frame[TelegramIndex];
    if (m_expected.kind != Echo::None)
        m_previous[int(m_expected.kind)] = m_expected.value;
    const uint32_t data = FrameData(frame.data());
    if (m_latchedRamIndex)
        m_expected = {Echo::RamIndex, *m_latchedRamIndex};
    else if (m_addressByte & WriteFlag)
        m_expected = {Echo::WriteData, data};
    else
        m_expected = {};
    m_requestIsRamRead = m_addressByte == RamReadAddressByte;
    m_latchedRamIndex.reset();
    if (m_requestIsRamRead)
        m_latchedRamIndex = uint16_t(data >> 16);
}

std::optional<ReplyFrame> ReplyMatcher::take(std::span<const uint8_t> bytes)
{
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    const std::ptrdiff_t at = m_inFlight ? newestAnswer() : -1;
    if (at < 0) {
        keepTail(countSurplus(std::ptrdiff_t(m_received.size())));
        return std::nullopt;
    }
    // The frames before the answer came earlier; bytes between them fit no frame.
    countSurplus(at);
    m_received.erase(m_received.begin(), m_received.begin() + at);
    const std::optional<ReplyFrame> reply = accept();
    // What came after it answers nothing; a frame among it is surplus.
    keepTail(countSurplus(std::ptrdiff_t(m_received.size())));
    return reply;
}

uint32_t ReplyMatcher::echoedPart(Echo kind, const uint8_t *frame)
{
    return kind == Echo::RamIndex ? FrameData(frame) >> 16 : FrameData(frame);
}

bool ReplyMatcher::echoFits(const uint8_t *frame) const
{
    if (m_expected.kind == Echo::None)
        return true;
    const uint32_t echoed = echoedPart(m_expected.kind, frame);
    if (echoes(m_expected.kind))
        return echoed == m_expected.value;
    // Not known yet whether the board echoes it; a reply echoing what the reply before should
    // have echoed is taken for a late or doubled one all the same.
    const uint32_t previous = m_previous[int(m_expected.kind)];
    return !(previous != 0 && echoed == previous && echoed != m_expected.value);
}

bool ReplyMatcher::passesChecks(const uint8_t *frame) const
{
    return checksumFits(frame) && frame[ReplyAddressIndex] == m_addressByte && echoFits(frame);
}

bool ReplyMatcher::takesUnfilled(const uint8_t *frame) const
{
    if (m_framing == Framing::Checked || !looksUnfilled(frame) || !echoFits(frame))
        return false;
    // Until the board is known, only a lone good reply: the kit took any such one.
    return m_framing == Framing::Unchecked
           || (m_received.size() == size_t(FrameSize) && frame[ReplyStatusIndex] == ReplyStatusGood);
}

std::ptrdiff_t ReplyMatcher::newestAnswer() const
{
    // The newest frame that belongs to the request; everything before it came earlier.
    for (auto i = std::ptrdiff_t(m_received.size()) - FrameSize; i >= 0; --i) {
        const uint8_t *frame = m_received.data() + i;
        if (passesChecks(frame) || takesUnfilled(frame))
            return i;
    }
    return -1;
}

std::ptrdiff_t ReplyMatcher::countSurplus(std::ptrdiff_t end)
{
    std::ptrdiff_t i = 0;
    while (i + FrameSize <= end) {
        const uint8_t *frame = m_received.data() + i;
        if (m_framing != Framing::Checked && looksUnfilled(frame)) {
            ++m_unaddressedSurplus;
        } else if (checksumFits(frame)) {
            ++m_surplus[frame[ReplyAddressIndex]];
        } else {
            ++i;
            continue;
        }
        i += FrameSize;
    }
    return i;
}

void ReplyMatcher::keepTail(std::ptrdiff_t from)
{
    // Only the bytes that may still become the start of a frame are kept: none of a frame
    // counted, at most a frame less one.
    from = std::max(from, std::ptrdiff_t(m_received.size()) - (FrameSize - 1));
    m_received.erase(m_received.begin(), m_received.begin() + std::max<std::ptrdiff_t>(from, 0));
}

std::optional<ReplyFrame> ReplyMatcher::accept()
{
    const uint8_t *frame = m_received.data();
    ReplyFrame reply;
    std::copy(frame, frame + FrameSize, reply.begin());
    // An echo of a value that is not 0 cannot be a board's filler.
    const Echo kind = m_expected.kind;
    if (kind != Echo::None && !echoes(kind) && m_expected.value != 0
        && echoedPart(kind, frame) == m_expected.value) {
        m_echoes[int(kind)] = true;
        qCInfo(lcLink, kind == Echo::RamIndex ? "the board echoes the RAM entry index: RAM answers are matched by it"
                                              : "the board echoes written data: write replies are matched by it");
    }
    // Until the board is known to fill them, zeros in both places say nothing: a read of
    // address 0 whose other bytes happen to sum to 0 passes the checks as well.
    const bool checked = passesChecks(frame) && (m_framing == Framing::Checked || !looksUnfilled(frame));
    learn(frame[ReplyStatusIndex] == ReplyStatusGood, checked);
    m_inFlight = false;
    // What follows the reply may be the start of a surplus frame.
    m_received.erase(m_received.begin(), m_received.begin() + FrameSize);
    return reply;
}

void ReplyMatcher::learn(bool good, bool checked)
{
    m_lastChecked = checked;
    if (!good)
        return;
    if (checked) {
        m_unfilled = 0;
        ++m_matches;
        if (m_framing == Framing::Unchecked)
            decide(Framing::Undecided);
        else if (m_framing == Framing::Undecided && m_matches >= MatchesToDecide)
            decide(Framing::Checked);
    } else {
        m_matches = 0;
        if (++m_unfilled >= UnfilledToDecide && m_framing == Framing::Undecided)
            decide(Framing::Unchecked);
    }
}

void ReplyMatcher::decide(Framing framing)
{
    m_framing = framing;
    switch (framing) {
    case Framing::Checked:
        qCInfo(lcLink, "the board fills reply checksum and address: replies are matched to their request");
        break;
    case Framing::Unchecked:
        qCInfo(lcLink, "the board leaves reply checksum and address unfilled: replies that look unfilled are taken");
        break;
    case Framing::Undecided:
        qCInfo(lcLink, "a reply passed the checks: the board is learnt anew");
        break;
    }
}
