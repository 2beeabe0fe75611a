/*
 * Runs one exchange at a time with the board over a BytePort. SendCommandFrame writes a frame and
 * records it in m_current; Comm32RxChar feeds arriving bytes to the ReplyMatcher; answered() then
 * either completes at once or starts a listening period. CheckWatchdog runs on a single-shot timer
 * that armTimer re-aims after every change of state, and ends timeouts, listenings and pauses. A
 * request or pause that comes while the link is busy sits in m_waiting until complete or endPause
 * calls startWaiting. Results that must not reach a caller inside its own call are queued by
 * deliverLater, which skips them if abandon was called in between.
 */
#include "link/BoardLink.h"

#include <algorithm>

BoardLink::BoardLink(BytePort &port, const MillisecondClock &clock, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
{
    // Single-shot because armTimer restarts it each time with the next due time, never leaving it
    // periodic.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BoardLink::CheckWatchdog);
    // Arriving bytes are the only path to answers: each bytesReceived hands the reading to
    // Comm32RxChar.
    connect(&m_port, &BytePort::bytesReceived, this, &BoardLink::Comm32RxChar);
}

BoardLink::~BoardLink()
{
    // Bumps the generation so that deliveries already queued from deliverLater find it changed and
    // skip their callbacks.
    abandon();
}

void BoardLink::connectionOpened()
{
    m_matcher.reset();
    m_connected = true;
    // Starting m_lastHeardAt at the opening makes quietMs count from the connection's start before
    // the board has sent anything.
    m_openedAt = m_lastHeardAt = m_clock.now();
    m_openedTimer.start();
    // The tap's byte account restarts with the connection, so discards are counted per connection.
    m_bytesIn = m_bytesAccounted = 0;
    emit connectionStarted();
}

void BoardLink::connectionClosed()
{
    m_connected = false;
    // Cancelled first so that a reply arriving after the close is not taken as this request's
    // answer.
    m_matcher.cancelRequest();
    if (m_current && !m_current->answer)
        tellNoReply();
    // All three slots are emptied before any callback is queued, so the link is ready at once and
    // a callback that starts anew finds no stale state.
    std::optional<board_link::InFlight> current = std::exchange(m_current, std::nullopt);
    std::optional<board_link::Pause> pause = std::exchange(m_pause, std::nullopt);
    std::optional<board_link::Waiting> waiting = std::exchange(m_waiting, std::nullopt);
    m_timer.stop();
    const CarriedOut aborted{CarriedOut::Outcome::Aborted};
    if (current)
        deliverLater(std::move(current->done), aborted);
    if (pause)
        deliverLater([done = std::move(pause->done)](const CarriedOut &) { done(false); }, aborted);
    if (waiting) {
        if (waiting->request)
            deliverLater(std::move(waiting->done), aborted);
        else
            deliverLater([done = std::move(waiting->pause.done)](const CarriedOut &) { done(false); }, aborted);
    }
}

void BoardLink::abandon()
{
    // Every lambda queued by deliverLater compares its captured generation with this one, so all
    // of them become no-ops.
    ++m_generation;
    m_current.reset();
    m_pause.reset();
    m_waiting.reset();
    m_timer.stop();
}

void BoardLink::deliverLater(Completion done, const CarriedOut &result)
{
    // Queued on the event loop so that done never runs inside start or pause; the generation is
    // captured now and checked when the call runs.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, done = std::move(done), result] {
            if (generation == m_generation)
                done(result);
        },
        Qt::QueuedConnection);
}

void BoardLink::start(const LinkRequest &request, Completion done)
{
    // Only one slot exists; a second request while one waits trips the assertion in debug builds
    // and overwrites the slot otherwise.
    if (!LinkReady()) {
        // The one in flight (the poll's, as a job begins) is answered first.
        Q_ASSERT(!m_waiting);
        m_waiting = board_link::Waiting{request, std::move(done), {}};
        return;
    }
    SendCommandFrame(request, std::move(done));
}

void BoardLink::pause(uint32_t ms, std::function<void(bool)> done)
{
    if (!m_connected) {
        // The empty result defaults to NoReply but is ignored; the caller hears false later.
        deliverLater([done = std::move(done)](const CarriedOut &) { done(false); }, {});
        return;
    }
    board_link::Pause pause{m_clock.now(), ms, std::move(done)};
    if (!LinkReady()) {
        Q_ASSERT(!m_waiting);
        m_waiting = board_link::Waiting{std::nullopt, {}, std::move(pause)};
        return;
    }
    m_pause = std::move(pause);
    armTimer();
}

void BoardLink::startWaiting()
{
    // Runs only when nothing is in flight and no pause runs; complete and endPause clear their
    // slot before calling it.
    if (m_current || m_pause || !m_waiting)
        return;
    board_link::Waiting waiting = std::move(*m_waiting);
    m_waiting.reset();
    if (waiting.request) {
        SendCommandFrame(*waiting.request, std::move(waiting.done));
    } else {
        // A waiting pause is timed from when it actually begins, not from when it was asked for.
        waiting.pause.from = m_clock.now();
        m_pause = std::move(waiting.pause);
        armTimer();
    }
}

void BoardLink::SendCommandFrame(const LinkRequest &request, Completion done)
{
    // A request that went out after a close ends as Aborted, again from the event loop.
    if (!m_connected || !m_port.isOpen()) {
        deliverLater(std::move(done), {CarriedOut::Outcome::Aborted});
        return;
    }
    const CommandFrame frame = MakeCommandFrame(request.payload);
    // Blocks on the port itself, never in an event loop; a port that cannot send for this long
    // will not send again.
    if (!m_port.waitForOutputDrained(int(OutputDrainLimitMs))) {
        emit outputStalled();
        deliverLater(std::move(done), {CarriedOut::Outcome::NotSent});
        return;
    }
    // Whatever waits now came before this request: a late reply or a broken one. Among it may be
    // a frame that shows an answer taken before was another request's.
    if (const qint64 waiting = m_port.bytesWaiting(); waiting > 0) {
        const QByteArray stale = m_port.read(waiting);
        m_bytesIn += uint64_t(stale.size());
        m_lastHeardAt = m_clock.now();
        // The stale bytes go through the matcher so that it can count surplus frames among them;
        // with no request out, nothing it returns is taken as an answer.
        m_matcher.take({reinterpret_cast<const uint8_t *>(stale.constData()), size_t(stale.size())});
        tellDiscarded();
    }
    const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), FrameSize);
    const uint32_t sentAt = m_clock.now();
    // A partial write and a failed one (-1) both differ from FrameSize.
    if (m_port.write(bytes) != FrameSize) {
        // The frame never left (or left in part): the board answers nothing of it.
        if (m_tap) {
            LinkFrameEvent event;
            event.kind = LinkFrameEvent::Kind::NotSent;
            event.bytes = bytes;
            event.poll = request.kind == LinkRequest::Kind::PollRead;
            tell(event, sentAt);
        }
        deliverLater(std::move(done), {CarriedOut::Outcome::NotSent});
        return;
    }
    if (!m_connected) { // the port was closed while it took the frame
        deliverLater(std::move(done), {CarriedOut::Outcome::Aborted});
        return;
    }
    // The matcher learns of the frame only once it is written, so it expects a reply only to a
    // request that really went out.
    m_matcher.requestSent(frame);
    m_current.emplace();
    m_current->request = request;
    m_current->done = std::move(done);
    m_current->sentAt = sentAt;
    // Snapshot compared after the listening: any increase by then makes the answer Doubtful.
    m_current->surplusAtSend = m_matcher.surplusFrames(request.addressByte());
    if (m_tap) {
        LinkFrameEvent event;
        event.bytes = bytes;
        event.poll = request.kind == LinkRequest::Kind::PollRead;
        tell(event, sentAt);
    }
    armTimer();
}

void BoardLink::Comm32RxChar(qint64 Count)
{
    // Taking the larger count also reads bytes that arrived after the signal was raised.
    const QByteArray bytes = m_port.read(std::max(Count, m_port.bytesWaiting()));
    if (bytes.isEmpty())
        return;
    m_bytesIn += uint64_t(bytes.size());
    m_lastHeardAt = m_clock.now();
    const std::optional<ReplyFrame> reply =
        m_matcher.take({reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())});
    // Without a complete reply, a request in flight, or with an answer already taken, the bytes
    // are only accounted for. A second frame during the listening is never taken as the answer.
    if (!reply || !m_current || m_current->answer) {
        tellDiscarded();
        return;
    }
    // The reply's bytes count as accounted before tellDiscarded, so they are not reported as
    // discarded.
    m_bytesAccounted += FrameSize;
    tellDiscarded();
    answered(*reply);
}

void BoardLink::answered(const ReplyFrame &reply)
{
    board_link::InFlight &current = *m_current;
    const uint32_t at = m_clock.now();
    const uint32_t exchangeMs = ElapsedMs(at, current.sentAt);
    // A ring of 16: the 17th exchange (index 16 % 16 = 0) overwrites the first.
    m_exchangeMs[m_exchanges++ % m_exchangeMs.size()] = exchangeMs;
    current.answer = reply;
    current.answerChecked = m_matcher.lastReplyChecked();
    if (m_tap) {
        LinkFrameEvent event;
        event.kind = LinkFrameEvent::Kind::Received;
        event.bytes = QByteArray(reinterpret_cast<const char *>(reply.data()), FrameSize);
        event.exchangeMs = int(exchangeMs);
        event.poll = current.request.kind == LinkRequest::Kind::PollRead;
        // The checksum over the payload is compared with the byte that follows it.
        event.badChecksum = Checksum(reply.data(), PayloadSize) != reply[PayloadSize];
        tellRequest(event);
        // Which RAM entry the reply carries is the matcher's to know: it judges replies by it.
        event.ramEntry = m_matcher.carriedRamEntry();
        tell(event);
    }
    // Kinds that need no listening end here with the answer judged by its status.
    if (!listensAfter(current.request, current.answerChecked)) {
        complete(judgedAnswer());
        return;
    }
    // The settle time is measured from here.
    current.answeredAt = at;
    armTimer();
}

bool BoardLink::listensAfter(const LinkRequest &request, bool checked) const
{
    switch (request.kind) {
    case LinkRequest::Kind::PollRead:
    case LinkRequest::Kind::SampleRead:
        return !checked;
    case LinkRequest::Kind::RegisterRead:
        return true;
    case LinkRequest::Kind::RegisterWrite:
        // A reply that passed the checks and echoes the data written is this write's own.
        return !(checked && m_matcher.echoes(ReplyMatcher::Echo::WriteData));
    case LinkRequest::Kind::RamRead:
    case LinkRequest::Kind::RamWrite:
    case LinkRequest::Kind::MarkerRead:
    case LinkRequest::Kind::BatchRead:
        return false;
    }
    // Reached only for a value outside the listed kinds; such a request is listened after.
    return true;
}

CarriedOut BoardLink::judgedAnswer() const
{
    CarriedOut result;
    result.reply = *m_current->answer;
    result.checked = m_current->answerChecked;
    result.ramEntry = m_matcher.carriedRamEntry();
    // Any status other than ReplyStatusGood counts as Refused, even on a checked reply.
    result.outcome = ReplyStatus(result.reply) == ReplyStatusGood ? CarriedOut::Outcome::Done : CarriedOut::Outcome::Refused;
    return result;
}

void BoardLink::complete(const CarriedOut &result)
{
    // The callback runs last, after the waiting item is sent, so a callback that starts another
    // request finds the waiting slot free again.
    Completion done = std::move(m_current->done);
    m_current.reset();
    armTimer();
    startWaiting();
    done(result);
}

void BoardLink::endPause(bool rested)
{
    std::function<void(bool)> done = std::move(m_pause->done);
    m_pause.reset();
    armTimer();
    startWaiting();
    done(rested);
}

bool BoardLink::frameArriving() const
{
    return m_matcher.heldBytes() > 0 && quietMs() <= ReplyLimitMs;
}

void BoardLink::CheckWatchdog()
{
    const uint32_t t = m_clock.now();
    // Strictly past the limit; armTimer aims at limitMs + 1 so that this test is true when the
    // timer fires.
    if (m_current && !m_current->answer && ElapsedMs(t, m_current->sentAt) > m_current->request.limitMs) {
        // Given up: should the reply still come, it answers nothing.
        m_matcher.cancelRequest();
        tellNoReply();
        complete({CarriedOut::Outcome::NoReply});
        return;
    }
    // The listening ends only once the settle time has passed and no partial frame is still coming
    // in.
    if (m_current && m_current->answer && ElapsedMs(t, m_current->answeredAt) >= settleMs() && !frameArriving()) {
        CarriedOut result = judgedAnswer();
        if (m_matcher.surplusFrames(m_current->request.addressByte()) != m_current->surplusAtSend)
            result.outcome = CarriedOut::Outcome::Doubtful;
        complete(result);
        return;
    }
    if (m_pause && ElapsedMs(t, m_pause->from) >= m_pause->ms && !frameArriving()) {
        endPause(true);
        return;
    }
    armTimer();
}

void BoardLink::armTimer()
{
    const uint32_t t = m_clock.now();
    std::optional<uint32_t> due;
    // Remaining time, or 0 once it has passed: with from = 100, ms = 30, it gives 10 at t = 120
    // and 0 at t = 140.
    const auto until = [t](uint32_t from, uint32_t ms) {
        const uint32_t elapsed = ElapsedMs(t, from);
        return elapsed >= ms ? 0u : ms - elapsed;
    };
    if (m_current && !m_current->answer)
        due = until(m_current->sentAt, m_current->request.limitMs + 1);
    else if (m_current)
        due = until(m_current->answeredAt, settleMs());
    else if (m_pause)
        due = until(m_pause->from, m_pause->ms);
    if (!due) {
        m_timer.stop();
        return;
    }
    // Listening is over but for a frame still arriving: looked at again shortly.
    if (*due == 0 && !(m_current && !m_current->answer))
        due = FrameWaitCheckMs;
    // Looked at again at least every RecheckMs: the link's clock need not be the system's.
    m_timer.start(int(std::clamp<uint32_t>(*due, 1, RecheckMs)));
}

uint32_t BoardLink::typicalExchangeMs() const
{
    // Median of up to 16 recent times. With count 5 the middle index is 2; with count 4 it is 2,
    // the upper of the two middle values.
    const size_t count = std::min(m_exchanges, m_exchangeMs.size());
    if (count == 0)
        return 0;
    // Sorted on a copy so the ring's order is kept.
    std::array<uint32_t, 16> times = m_exchangeMs;
    const auto middle = times.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(times.begin(), middle, times.begin() + std::ptrdiff_t(count));
    return *middle;
}

uint32_t BoardLink::settleMs() const
{
    // A reply held back elsewhere comes before the right one, which takes about the usual time.
    return std::max(MinSettleMs, 3 * typicalExchangeMs() + 2);
}

void BoardLink::tell(LinkFrameEvent event, std::optional<uint32_t> at)
{
    // Milliseconds since the port was opened, taken on the protocol's clock, unsigned and
    // wrapping.
    event.timeMs = at.value_or(m_clock.now()) - m_openedAt;
    // 0 until the first connectionOpened has started the timer.
    event.timeUs = m_openedTimer.isValid() ? uint64_t(m_openedTimer.nsecsElapsed() / 1000) : 0;
    m_tap->linkFrame(event);
}

void BoardLink::tellRequest(LinkFrameEvent &event) const
{
    event.requestAddress = m_current->request.addressByte();
    event.requestData = m_current->request.data();
}

void BoardLink::tellDiscarded()
{
    const uint64_t held = uint64_t(m_matcher.heldBytes());
    // Bytes still held may yet form a frame, so they are not counted as discarded. With 20 in, 9
    // accounted and 4 held, 7 are told and the account becomes 16.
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
    if (!m_tap || !m_current)
        return;
    LinkFrameEvent event;
    event.kind = LinkFrameEvent::Kind::NoReply;
    event.poll = m_current->request.kind == LinkRequest::Kind::PollRead;
    tellRequest(event);
    event.exchangeMs = int(ElapsedMs(m_clock.now(), m_current->sentAt));
    tell(event);
}

QString CarriedOutFailureText(const CarriedOut &result)
{
    // Done gives empty text. The return after the switch covers values outside the enum.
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
    case CarriedOut::Outcome::NotSent:
        return QStringLiteral("the port would not send the request");
    }
    return {};
}
