#include "link/BoardLink.h"

#include <QCoreApplication>
#include <algorithm>
#include <numeric>

BoardLink::BoardLink(BytePort &port, const MillisecondClock &clock, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
{
    connect(&m_port, &BytePort::bytesReceived, this, &BoardLink::Comm32RxChar);
}

void BoardLink::connectionOpened()
{
    m_matcher.reset();
    m_linkReady = true;
    m_openedAt = m_clock.now();
    m_openedTimer.start();
    m_awaitingReply = false;
    m_bytesIn = m_bytesAccounted = 0;
    emit connectionStarted();
}

void BoardLink::tell(LinkFrameEvent event, std::optional<uint32_t> at)
{
    event.timeMs = at.value_or(m_clock.now()) - m_openedAt;
    event.timeUs = m_openedTimer.isValid() ? uint64_t(m_openedTimer.nsecsElapsed() / 1000) : 0;
    m_tap->linkFrame(event);
}

void BoardLink::tellRequest(LinkFrameEvent &event) const
{
    event.requestAddress = m_sent[TelegramIndex];
    event.requestData = FrameData(m_sent.data());
}

void BoardLink::tellDiscarded()
{
    const uint64_t held = uint64_t(m_matcher.heldBytes());
    if (!m_tap || m_bytesIn <= m_bytesAccounted + held)
        return;
    LinkFrameEvent event;
    event.kind = LinkFrameEvent::Kind::Discarded;
    event.discarded = int(m_bytesIn - m_bytesAccounted - held);
    m_bytesAccounted = m_bytesIn - held;
    tell(event);
}

void BoardLink::tellNoReply()
{
    if (!m_awaitingReply)
        return;
    m_awaitingReply = false;
    if (!m_tap)
        return;
    LinkFrameEvent event;
    event.kind = LinkFrameEvent::Kind::NoReply;
    event.poll = m_sentForPoll;
    tellRequest(event);
    event.exchangeMs = int(ElapsedMs(m_clock.now(), m_sentAt));
    tell(event);
}

bool BoardLink::SendCommandFrame(const CommandPayload &payload)
{
    const CommandFrame frame = MakeCommandFrame(payload);
    if (!m_port.isOpen())
        return false;
    // Bytes that come while the port drains (it may deliver them meanwhile) answer no request.
    m_matcher.cancelRequest();
    // Blocks without spinning; a port that cannot send for this long will not send again.
    if (!m_port.waitForOutputDrained(int(OutputDrainLimitMs))) {
        emit outputStalled();
        return false;
    }
    tellNoReply(); // a request still in flight is given up now
    // Whatever waits now came before this request: a late reply or a broken one. Among it may
    // be a frame that shows an answer taken before was another request's.
    if (m_port.bytesWaiting() > 0) {
        const QByteArray stale = m_port.read(m_port.bytesWaiting());
        m_bytesIn += uint64_t(stale.size());
        m_matcher.take({reinterpret_cast<const uint8_t *>(stale.constData()), size_t(stale.size())});
    }
    m_matcher.requestSent(frame);
    tellDiscarded();
    m_linkReady = false;
    const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), FrameSize);
    m_sent = frame;
    m_sentAt = m_clock.now();
    m_port.write(bytes);
    m_sentForPoll = !m_captureReply;
    m_awaitingReply = true;
    if (m_tap) {
        LinkFrameEvent event;
        event.bytes = bytes;
        event.poll = m_sentForPoll;
        tell(event, m_sentAt);
    }
    return true;
}

void BoardLink::Comm32RxChar(qint64 Count)
{
    if (m_matcher.requestInFlight() && Count + m_matcher.heldBytes() < FrameSize)
        return; // too few for a reply: the rest is still on its way
    const QByteArray bytes = m_port.read(std::max(Count, m_port.bytesWaiting()));
    m_bytesIn += uint64_t(bytes.size());
    // Nothing is in flight (the watchdog gave up on it): the bytes answer no request.
    if (m_linkReady && !m_captureReply)
        m_matcher.cancelRequest();
    const std::optional<ReplyFrame> reply =
        m_matcher.take({reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())});
    if (!reply) {
        tellDiscarded();
        return;
    }
    m_bytesAccounted += FrameSize;
    tellDiscarded();
    m_awaitingReply = false;
    m_exchangeMs[m_exchanges++ % m_exchangeMs.size()] = ElapsedMs(m_clock.now(), m_sentAt);
    if (m_tap) {
        LinkFrameEvent event;
        event.kind = LinkFrameEvent::Kind::Received;
        event.bytes = QByteArray(reinterpret_cast<const char *>(reply->data()), FrameSize);
        event.exchangeMs = int(ElapsedMs(m_clock.now(), m_sentAt));
        event.poll = m_sentForPoll;
        event.badChecksum = Checksum(reply->data(), PayloadSize) != (*reply)[PayloadSize];
        tellRequest(event);
        // Which RAM entry the reply carries is the matcher's to know: it judges replies by it.
        event.ramEntry = m_matcher.carriedRamEntry();
        tell(event);
    }
    if (m_captureReply) {
        m_capturedReply = *reply;
        m_linkReady = true;
        m_captureReply = false;
        return;
    }
    // The reply holds the value of a RAM read sent before, not the polled register's: the
    // poll asks for the same register again.
    if (m_matcher.carriesRamAnswer()) {
        m_linkReady = true;
        return;
    }
    if (ReplyStatus(*reply) == ReplyStatusGood)
        emit pollReplyReceived(*reply);
}

bool BoardLink::CheckWatchdog()
{
    if (ElapsedMs(m_clock.now(), m_lastPollSendTime) <= ReplyLimitMs)
        return false;
    m_linkReady = true;
    m_matcher.cancelRequest();
    tellNoReply();
    return true;
}

void BoardLink::WaitForLink()
{
    const uint32_t start = m_clock.now();
    QCoreApplication::processEvents();
    while (!m_linkReady && !m_operationAborted) {
        const uint32_t elapsed = ElapsedMs(m_clock.now(), start);
        if (elapsed > ReplyLimitMs)
            return;
        // The reply is waited for on the port itself, which hands it over the moment it is
        // complete; between short slices the event queue runs, so the window repaints and a
        // click (Close among them) is heard within a slice.
        // A reply that has just come ends the wait at once; the events wait for the next one.
        if (m_port.waitForBytes(int(std::min(WaitSliceMs, ReplyLimitMs - elapsed + 1))) && m_linkReady)
            return;
        QCoreApplication::processEvents();
    }
}

std::optional<ReplyFrame> BoardLink::Exchange(const CommandPayload &payload)
{
    m_captureReply = true;
    if (!SendCommandFrame(payload))
        return std::nullopt;
    WaitForLink();
    if (!m_linkReady) {
        // Given up: should the reply still come, it answers nothing.
        m_matcher.cancelRequest();
        tellNoReply();
        return std::nullopt;
    }
    return m_capturedReply;
}

void BoardLink::listen(uint32_t ms)
{
    const uint32_t start = m_clock.now();
    QCoreApplication::processEvents();
    while (!m_operationAborted) {
        const uint32_t elapsed = ElapsedMs(m_clock.now(), start);
        if (elapsed >= ms)
            return;
        m_port.waitForBytes(int(std::min(WaitSliceMs, ms - elapsed)));
        QCoreApplication::processEvents();
    }
}

uint32_t BoardLink::settleMs() const
{
    const size_t count = std::min(m_exchanges, m_exchangeMs.size());
    std::array<uint32_t, 16> times = m_exchangeMs;
    const auto middle = times.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(times.begin(), middle, times.begin() + std::ptrdiff_t(count));
    const uint32_t typical = count > 0 ? *middle : 0;
    // A reply held back elsewhere comes before the right one, which takes about the usual time.
    return std::max(MinSettleMs, 3 * typical + 2);
}

CarriedOut BoardLink::CarryOut(const CommandPayload &payload)
{
    CarriedOut result;
    const std::optional<ReplyFrame> reply = m_operationAborted ? std::nullopt : Exchange(payload);
    if (m_operationAborted)
        result.outcome = CarriedOut::Outcome::Aborted;
    else if (reply) {
        result.reply = *reply;
        result.outcome = ReplyStatus(*reply) == ReplyStatusGood ? CarriedOut::Outcome::Done : CarriedOut::Outcome::Refused;
    }
    return result;
}

CarriedOut BoardLink::CarryOutConfirmed(const CommandPayload &payload, int tries)
{
    return CarryOutAllConfirmed({&payload, 1}, tries).back();
}

std::vector<CarriedOut> BoardLink::CarryOutAllConfirmed(std::span<const CommandPayload> payloads, int tries)
{
    std::vector<CarriedOut> results;
    std::vector<size_t> unsure(payloads.size());
    std::iota(unsure.begin(), unsure.end(), size_t(0));
    std::vector<uint64_t> surplus(payloads.size());
    for (int attempt = 0; attempt < tries && !unsure.empty(); ++attempt) {
        for (const size_t i : unsure) {
            surplus[i] = surplusFrames(payloads[i][TelegramIndex]);
            const CarriedOut result = CarryOut(payloads[i]);
            if (results.size() <= i)
                results.resize(i + 1);
            results[i] = result;
            if (!result.done())
                return {results.begin(), results.begin() + std::ptrdiff_t(i) + 1};
        }
        // A write on a board that echoes the written word is proven by its reply.
        std::erase_if(unsure, [&](size_t i) {
            const uint8_t addressByte = payloads[i][TelegramIndex];
            return (addressByte & WriteFlag) && m_matcher.echoes(ReplyMatcher::Echo::WriteData);
        });
        if (unsure.empty())
            break;
        listen(settleMs());
        if (m_operationAborted)
            return {{CarriedOut::Outcome::Aborted, {}}};
        std::erase_if(unsure, [&](size_t i) { return surplusFrames(payloads[i][TelegramIndex]) == surplus[i]; });
    }
    for (const size_t i : unsure)
        results[i].outcome = CarriedOut::Outcome::Doubtful;
    return results;
}

QString CarriedOutFailureText(const CarriedOut &result)
{
    switch (result.outcome) {
    case CarriedOut::Outcome::Done:
        return {};
    case CarriedOut::Outcome::NoReply:
        return QStringLiteral("no reply within %1 ms").arg(BoardLink::ReplyLimitMs);
    case CarriedOut::Outcome::Refused:
        return QStringLiteral("status %1 instead of %2").arg(ReplyStatus(result.reply)).arg(ReplyStatusGood);
    case CarriedOut::Outcome::Aborted:
        return QStringLiteral("the port was closed");
    case CarriedOut::Outcome::Doubtful:
        return QStringLiteral("its reply could not be told from a reply to another request");
    }
    return {};
}

bool BoardLink::beginOperation()
{
    if (m_operationRunning)
        return false;
    m_operationRunning = true;
    m_operationAborted = false;
    return true;
}

void BoardLink::endOperation()
{
    m_operationRunning = false;
    m_operationAborted = false;
}

void BoardLink::abortOperation()
{
    if (m_operationRunning)
        m_operationAborted = true;
}
