#include "link/ReplyMatcher.h"

#include <QLoggingCategory>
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
    m_mismatches = 0;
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
    if (!m_inFlight) {
        m_received.clear(); // nothing was asked: the bytes answer nothing
        return std::nullopt;
    }
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    switch (m_framing) {
    case Framing::Checked:
        return takeChecked();
    case Framing::Undecided:
        return takeUndecided();
    case Framing::Unchecked:
        return takeUnchecked();
    }
    return std::nullopt;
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

std::optional<ReplyFrame> ReplyMatcher::takeChecked()
{
    // The newest frame that belongs to the request; everything before it came earlier.
    for (auto i = std::ptrdiff_t(m_received.size()) - FrameSize; i >= 0; --i)
        if (passesChecks(m_received.data() + i))
            return accept(m_received.data() + i);
    // Only the bytes that may still become the start of the reply are kept.
    if (m_received.size() >= size_t(FrameSize))
        m_received.erase(m_received.begin(), m_received.end() - (FrameSize - 1));
    return std::nullopt;
}

std::optional<ReplyFrame> ReplyMatcher::takeUndecided()
{
    for (auto i = std::ptrdiff_t(m_received.size()) - FrameSize; i >= 0; --i) {
        if (passesChecks(m_received.data() + i)) {
            if (++m_matches >= MatchesToDecide)
                decide(Framing::Checked);
            return accept(m_received.data() + i);
        }
    }
    if (m_received.size() < size_t(FrameSize))
        return std::nullopt;
    if (m_received.size() % FrameSize != 0) {
        m_received.erase(m_received.begin(), m_received.end() - (FrameSize - 1));
        return std::nullopt;
    }
    const uint8_t *frame = m_received.data() + m_received.size() - FrameSize;
    // A frame with a fitting checksum comes from a board that fills it: it answers another
    // request. A good-status frame whose checksum does not fit counts towards a board that
    // leaves checksum and address unfilled.
    if (!checksumFits(frame) && frame[ReplyStatusIndex] == ReplyStatusGood && ++m_mismatches >= MismatchesToDecide
        && m_matches == 0) {
        decide(Framing::Unchecked);
        return accept(frame);
    }
    m_received.clear();
    return std::nullopt;
}

std::optional<ReplyFrame> ReplyMatcher::takeUnchecked()
{
    if (m_received.size() < size_t(FrameSize))
        return std::nullopt;
    // Whole frames only; of several, the newest is the answer. Anything else cannot be framed,
    // and the time limits recover the link.
    const bool framed = m_received.size() % FrameSize == 0;
    const uint8_t *frame = m_received.data() + m_received.size() - FrameSize;
    if (framed && echoFits(frame))
        return accept(frame);
    m_received.clear();
    return std::nullopt;
}

std::optional<ReplyFrame> ReplyMatcher::accept(const uint8_t *frame)
{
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
    m_inFlight = false;
    m_received.clear();
    return reply;
}

void ReplyMatcher::decide(Framing framing)
{
    m_framing = framing;
    if (framing == Framing::Checked)
        qCInfo(lcLink, "the board fills reply checksum and address: replies are matched to their request");
    else
        qCInfo(lcLink, "the board leaves reply checksum and address unfilled: replies are taken unchecked");
}
