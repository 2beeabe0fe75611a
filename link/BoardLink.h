// The board link: one CommandFrame in flight at a time, each answered by one 9-byte ReplyFrame.
// A request is sent as soon as the link is free, and what became of it is decided by the events
// that come: the reply (found by the ReplyMatcher, which alone says which reply answers which
// request), the clock (a reply later than the request's limit is given up on), or the end of the
// connection. Nothing here waits in a loop: a caller hears of its request through a callback, or
// a job co_awaits it (exchange()).
//
// Where a reply does not prove itself, the link listens a while after taking it (settleMs): a
// frame besides the answer that comes from the request until then and could have been the answer
// makes the answer doubtful, for it may have been a late or doubled reply to an earlier request.
// A frame that has begun to arrive is listened for to its end (within the reply limit), also when
// its pieces come slowly. Which requests are listened after
// follows from their kind (LinkRequest::Kind).
#pragma once

#include "link/BytePort.h"
#include "link/Frames.h"
#include "link/LinkRequest.h"
#include "link/LinkTap.h"
#include "link/MillisecondClock.h"
#include "link/ReplyMatcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <coroutine>
#include <functional>
#include <optional>

// What became of a request that the board was to carry out.
struct CarriedOut {
    enum class Outcome {
        Done,     // a reply with status 100
        NoReply,  // none within the request's limit
        Refused,  // a reply with another status
        Aborted,  // the connection ended under the exchange
        Doubtful, // a reply came, and so did another frame that could have been the answer
        NotSent,  // the port would not send the frame
    };
    CarriedOut(Outcome outcome = Outcome::NoReply)
        : outcome(outcome)
    {
    }

    Outcome outcome;
    ReplyFrame reply{};   // the reply taken, for Done, Refused and Doubtful
    bool checked = false; // it passed the board's checks (checksum and address byte)
    // The RAM entry whose value the reply carries in place of an answer of its own: the board
    // answers a RAM read with the reply to the next telegram, whatever that is.
    std::optional<uint16_t> ramEntry;

    bool done() const { return outcome == Outcome::Done; }
};

// Why an exchange did not succeed, as a clause: "no reply within 1000 ms", "status 99 instead of
// 100", "the port was closed"; empty for one that did.
QString CarriedOutFailureText(const CarriedOut &result);

// The link's own bookkeeping, outside its class so that the compilers see the members' defaults
// before the class uses them.
namespace board_link {

struct InFlight {
    LinkRequest request;
    std::function<void(const CarriedOut &)> done;
    uint32_t sentAt = 0;
    std::optional<ReplyFrame> answer; // taken; the link listens after it
    bool answerChecked = false;
    uint32_t answeredAt = 0;
    // Frames besides the answers before it went out: one more by the end of the listening
    // could have been its answer.
    uint64_t surplusAtSend = 0;
};
struct Pause {
    uint32_t from = 0;
    uint32_t ms = 0;
    std::function<void(bool)> done;
};
struct Waiting {
    std::optional<LinkRequest> request; // else a pause
    std::function<void(const CarriedOut &)> done;
    Pause pause;
};

} // namespace board_link

class BoardLink : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t ReplyLimitMs = 1000;       // a reply later than this is lost
    static constexpr uint32_t OutputDrainLimitMs = 1000; // a port that does not send for this long is stuck
    static constexpr uint32_t MinSettleMs = 5;           // the shortest the link listens after an answer
    static constexpr uint32_t RecheckMs = 50;            // the longest the link's timer sleeps
    static constexpr uint32_t FrameWaitCheckMs = 5;      // how often a frame still arriving is looked for

    using Completion = std::function<void(const CarriedOut &)>;

    BoardLink(BytePort &port, const MillisecondClock &clock, QObject *parent = nullptr);
    ~BoardLink() override;

    // The port has just been opened: the link is free and learns anew how this board fills its
    // replies.
    void connectionOpened();
    // The connection ends: the request in flight or waiting and a pause end as Aborted, and
    // nothing is sent until the next connectionOpened().
    void connectionClosed();
    // Drops every callback without calling it: their owners are going away.
    void abandon();

    // Who hears of every frame from now on; none by default. The tap must outlive the link or
    // be taken away first.
    void setTap(LinkTap *tap) { m_tap = tap; }
    const ReplyMatcher &replyMatcher() const { return m_matcher; }

    // Sends request as soon as the link is free and calls done with what became of it, always
    // from a later event, never from inside this call. One request or pause may wait behind the
    // one in flight.
    void start(const LinkRequest &request, Completion done);
    // Lets ms pass with the link free, taking in whatever the board sends meanwhile; done(true)
    // then, or done(false) when the connection ended first.
    void pause(uint32_t ms, std::function<void(bool)> done);

    // No request in flight, waiting or being listened after, and no pause.
    bool LinkReady() const { return !m_current && !m_pause && !m_waiting; }
    bool connected() const { return m_connected; }

    // co_await link.exchange(request): what became of it.
    struct ExchangeAwaiter {
        BoardLink &link;
        LinkRequest request;
        CarriedOut result{};
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> job)
        {
            link.start(request, [this, job](const CarriedOut &r) {
                result = r;
                job.resume();
            });
        }
        CarriedOut await_resume() const { return result; }
    };
    ExchangeAwaiter exchange(const LinkRequest &request) { return {*this, request}; }
    // co_await link.rest(ms): false when the connection ended first.
    struct RestAwaiter {
        BoardLink &link;
        uint32_t ms;
        bool result = false;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> job)
        {
            link.pause(ms, [this, job](bool rested) {
                result = rested;
                job.resume();
            });
        }
        bool await_resume() const { return result; }
    };
    RestAwaiter rest(uint32_t ms) { return {*this, ms}; }

    // The clock's part: gives up on a reply later than its request's limit (the watchdog), ends
    // a listening after an answer and a pause. The link's timer calls it; tests call it after
    // moving their clock.
    void CheckWatchdog();

    // Bytes arrived; Count is the number waiting.
    void Comm32RxChar(qint64 Count);

    uint32_t now() const { return m_clock.now(); }
    // How long to listen after an answer for a frame that would show it was another request's:
    // well past the time this board takes to answer.
    uint32_t settleMs() const;
    // The usual time from request to reply lately; 0 before the first.
    uint32_t typicalExchangeMs() const;
    // Frames that came besides the answers and could have answered a request with this address
    // byte (see ReplyMatcher::surplusFrames). Only ever grows.
    uint64_t surplusFrames(uint8_t addressByte) const { return m_matcher.surplusFrames(addressByte); }
    uint64_t surplusRefusals(uint8_t addressByte) const { return m_matcher.surplusRefusals(addressByte); }
    // Milliseconds since the board last sent anything, or since the connection began.
    uint32_t quietMs() const { return ElapsedMs(m_clock.now(), m_lastHeardAt); }

signals:
    // The port was opened: what the link knew of the last connection is gone.
    void connectionStarted();
    // The port did not send for OutputDrainLimitMs: the device is as good as lost.
    void outputStalled();

private:
    // Writes the request's frame; when it cannot go, done hears why from the event loop.
    void SendCommandFrame(const LinkRequest &request, Completion done);
    void answered(const ReplyFrame &reply);
    bool listensAfter(const LinkRequest &request, bool checked) const;
    // Bytes are held that may yet complete a frame, and the board sent something within the
    // reply limit: a listening is not over while such a frame may still come.
    bool frameArriving() const;
    // The answer taken for the request in flight, judged by its status.
    CarriedOut judgedAnswer() const;
    // Ends the request in flight with result: the callback runs last, the waiting one goes out.
    void complete(const CarriedOut &result);
    void startWaiting();
    void endPause(bool rested);
    // Calls done with result from the event loop.
    void deliverLater(Completion done, const CarriedOut &result);
    void armTimer();

    BytePort &m_port;
    // Counts abandon() calls, so that a result queued before one is not delivered after it.
    uint64_t m_generation = 0;
    const MillisecondClock &m_clock;
    ReplyMatcher m_matcher;
    QTimer m_timer;
    bool m_connected = false;
    std::optional<board_link::InFlight> m_current;
    std::optional<board_link::Pause> m_pause;
    std::optional<board_link::Waiting> m_waiting;
    uint32_t m_lastHeardAt = 0;
    // The latest exchange times, for settleMs.
    std::array<uint32_t, 16> m_exchangeMs{};
    size_t m_exchanges = 0;

    // The tap's account: when the port was opened and the request sent, and the bytes received
    // against those taken into replies or still held, so that the rest count as discarded.
    void tell(LinkFrameEvent event, std::optional<uint32_t> at = std::nullopt);
    void tellDiscarded();
    void tellNoReply();
    void tellRequest(LinkFrameEvent &event) const;
    LinkTap *m_tap = nullptr;
    uint32_t m_openedAt = 0;
    QElapsedTimer m_openedTimer; // the tap's microseconds, apart from the protocol's clock
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesAccounted = 0; // taken into replies or told as discarded
};
