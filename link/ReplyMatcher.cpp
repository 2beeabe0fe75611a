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
    m_boundary = 0;
    m_inFlight = false;
    m_framing = Framing::Undecided;
    m_matches = 0;
    m_unfilled = 0;
    m_header.reset();
    m_unfilledHeader.reset();
    m_lastChecked = false;
    m_requestIsRamRead = false;
    m_expected = {};
    std::fill(std::begin(m_previous), std::end(m_previous), 0u);
    std::fill(std::begin(m_echoes), std::end(m_echoes), false);
}

void ReplyMatcher::requestSent(const CommandFrame &frame)
{
    // Bytes held from before may still be the start of a late frame; none of them can begin the
    // answer to a request sent after them.
    m_boundary = std::ptrdiff_t(m_received.size());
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
    if (at < 0 && m_inFlight) {
        // The answer may still be arriving in pieces: everything since it was asked for is held
        // and looked through again with the next bytes. A flood is cut down from its oldest end.
        const auto excess = std::ptrdiff_t(m_received.size()) - HeldWhileWaiting;
        if (excess > 0) {
            countSurplus(excess);
            m_received.erase(m_received.begin(), m_received.begin() + excess);
            m_boundary = std::max<std::ptrdiff_t>(m_boundary - excess, 0);
        }
        return std::nullopt;
    }
    if (at < 0) {
        keepTail(countSurplus(std::ptrdiff_t(m_received.size())));
        return std::nullopt;
    }
    // The frames before the answer came earlier; bytes between them fit no frame.
    countSurplus(at);
    m_received.erase(m_received.begin(), m_received.begin() + at);
    m_boundary = 0;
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
    if (m_header && (frame[0] != (*m_header)[0] || frame[1] != (*m_header)[1]))
        return false;
    if (m_framing == Framing::Checked || !looksUnfilled(frame) || !echoFits(frame))
        return false;
    // Until the board is known, only a good reply: a broken reply of a board that fills its
    // replies must not turn the checks off.
    return m_framing == Framing::Unchecked || frame[ReplyStatusIndex] == ReplyStatusGood;
}

std::ptrdiff_t ReplyMatcher::newestAnswer() const
{
    // The newest frame that belongs to the request; everything before it came earlier. A frame
    // can answer it only when it began after the request was sent, and it may begin at any byte:
    // bytes that fit no frame are passed over.
    for (auto i = std::ptrdiff_t(m_received.size()) - FrameSize; i >= m_boundary; --i) {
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
            m_unaddressedRefusals += frame[ReplyStatusIndex] != ReplyStatusGood;
        } else if (checksumFits(frame)) {
            ++m_surplus[frame[ReplyAddressIndex]];
            m_refusals[frame[ReplyAddressIndex]] += frame[ReplyStatusIndex] != ReplyStatusGood;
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
    from = std::max<std::ptrdiff_t>(std::max(from, std::ptrdiff_t(m_received.size()) - (FrameSize - 1)), 0);
    m_received.erase(m_received.begin(), m_received.begin() + from);
    m_boundary = std::max<std::ptrdiff_t>(m_boundary - from, 0);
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
    learn(frame, checked);
    m_inFlight = false;
    // What follows the reply may be the start of a surplus frame.
    m_received.erase(m_received.begin(), m_received.begin() + FrameSize);
    return reply;
}

void ReplyMatcher::learn(const uint8_t *frame, bool checked)
{
    m_lastChecked = checked;
    if (frame[ReplyStatusIndex] != ReplyStatusGood)
        return;
    if (checked) {
        m_unfilled = 0;
        ++m_matches;
        if (m_framing == Framing::Unchecked)
            decide(Framing::Undecided);
        else if (m_framing == Framing::Undecided && m_matches >= MatchesToDecide)
            decide(Framing::Checked);
        return;
    }
    m_matches = 0;
    // Bytes 0 and 1 that every unfilled reply so far carried alike: from the decision on, a frame
    // must begin with them, so that stray bytes and a reply in pieces are not taken for one.
    const std::array<uint8_t, 2> header{frame[0], frame[1]};
    m_unfilledHeader = m_unfilled == 0 || m_unfilledHeader == header ? std::optional(header) : std::nullopt;
    if (++m_unfilled >= UnfilledToDecide && m_framing == Framing::Undecided) {
        m_header = m_unfilledHeader;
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
        m_header.reset();
        qCInfo(lcLink, "a reply passed the checks: the board is learnt anew");
        break;
    }
}
