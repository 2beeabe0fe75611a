// The board link: one CommandFrame in flight at a time, each answered by one 9-byte ReplyFrame.
// Only a reply that belongs to the request in flight is taken (see ReplyMatcher); it goes either
// to a caller that waits for it (CaptureReply) or to the status poll. The watchdog frees the link
// when a poll reply is late, and WaitForLink lets a caller wait for its reply with the event
// queue running.
#pragma once

#include "link/BytePort.h"
#include "link/Frames.h"
#include "link/LinkTap.h"
#include "link/MillisecondClock.h"
#include "link/ReplyMatcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

// What became of a request that the board was to carry out.
struct CarriedOut {
    enum class Outcome {
        Done,    // a reply with status 100
        NoReply, // none in time, or the request could not be sent
        Refused, // a reply with another status
        Aborted, // the port was closed under the exchange
        Doubtful, // every reply taken may have been another request's: a second one came for it
    };
    Outcome outcome = Outcome::NoReply;
    ReplyFrame reply{}; // the reply, for Done and Refused

    bool done() const { return outcome == Outcome::Done; }
};

// Why an exchange did not succeed, as a clause: "no reply within 1000 ms", "status 99 instead of
// 100", "the port was closed"; empty for one that did.
QString CarriedOutFailureText(const CarriedOut &result);

class BoardLink : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t ReplyLimitMs = 1000;       // a reply later than this is lost
    static constexpr uint32_t OutputDrainLimitMs = 1000; // a port that does not send for this long is stuck
    static constexpr uint32_t WaitSliceMs = 10; // the longest the event queue rests while a reply is awaited
    static constexpr uint32_t MinSettleMs = 5;  // the shortest a caller listens for a surplus reply

    BoardLink(BytePort &port, const MillisecondClock &clock, QObject *parent = nullptr);

    // The port has just been opened: the link is free and learns anew how this board fills its
    // replies.
    void connectionOpened();
    // Who hears of every frame from now on; none by default. The tap must outlive the link or
    // be taken away first.
    void setTap(LinkTap *tap) { m_tap = tap; }
    const ReplyMatcher &replyMatcher() const { return m_matcher; }

    bool LinkReady() const { return m_linkReady; }
    void setLinkReady(bool ready) { m_linkReady = ready; }
    bool CaptureReply() const { return m_captureReply; }
    void setCaptureReply(bool capture) { m_captureReply = capture; }
    const ReplyFrame &CapturedReply() const { return m_capturedReply; }
    uint32_t LastPollSendTime() const { return m_lastPollSendTime; }
    void setLastPollSendTime(uint32_t ms) { m_lastPollSendTime = ms; }
    uint32_t now() const { return m_clock.now(); }

    // Appends the checksum, waits for the port's output queue to drain, clears LinkReady and
    // writes the 9 bytes. Returns false, writing nothing, when the port is closed or cannot send
    // for OutputDrainLimitMs; the latter also raises outputStalled.
    bool SendCommandFrame(const CommandPayload &payload);

    // Bytes arrived; Count is the number waiting. A reply that does not belong to the request
    // in flight is dropped like one that never came.
    void Comm32RxChar(qint64 Count);

    // Frees a link whose poll reply is more than ReplyLimitMs late; true when it did.
    bool CheckWatchdog();

    // Runs the event queue until LinkReady is set, more than ReplyLimitMs have passed, or the
    // current operation was ended. Blocks between events instead of spinning.
    void WaitForLink();

    // A caller's request: capture the next reply, send, wait. The reply, or nothing when none
    // came in time (then CaptureReply is still set and LinkReady false).
    std::optional<ReplyFrame> Exchange(const CommandPayload &payload);
    // Exchange, judged: status 100 is how the board says it carried the request out.
    CarriedOut CarryOut(const CommandPayload &payload);
    // CarryOut, then listening for settleMs: a frame that then comes for the same address shows
    // that the answer taken may have been a late or doubled reply to an earlier request, and the
    // request is carried out again (a read, or a register written with the same value, changes
    // nothing when repeated), up to tries times; then Doubtful. A write on a board that echoes
    // the written word is proven by its reply and needs no listening.
    CarriedOut CarryOutConfirmed(const CommandPayload &payload, int tries = 3);
    // The same for several requests, carried out in order and listened after once: only those
    // in doubt are carried out again. Ends at the first one that fails; its result is the last.
    std::vector<CarriedOut> CarryOutAllConfirmed(std::span<const CommandPayload> payloads, int tries = 3);

    // Frames that came besides the answers and could have answered a request with this address
    // byte (see ReplyMatcher::surplusFrames): one that comes after a caller took its answer says
    // that the answer may have been another request's. Only ever grows.
    uint64_t surplusFrames(uint8_t addressByte) const { return m_matcher.surplusFrames(addressByte); }
    // Runs the event queue for ms, taking in whatever the board sends meanwhile; ends early when
    // the operation is ended.
    void listen(uint32_t ms);
    // How long to listen after an answer for a reply that would show it was another request's:
    // well past the time this board takes to answer.
    uint32_t settleMs() const;

    // One operation (a register send, a RAM transfer) at a time. Begin refuses while one runs.
    bool beginOperation();
    void endOperation();
    bool operationRunning() const { return m_operationRunning; }
    // Ends the running operation's waits at once (the port was closed under it).
    void abortOperation();
    bool operationAborted() const { return m_operationAborted; }

signals:
    // The port was opened: what the link knew of the last connection is gone.
    void connectionStarted();
    // A reply with status 100 that no caller waits for: the status poll's.
    void pollReplyReceived(const ReplyFrame &reply);
    // The port did not send for OutputDrainLimitMs: the device is as good as lost.
    void outputStalled();

private:
    BytePort &m_port;
    const MillisecondClock &m_clock;
    ReplyMatcher m_matcher;
    bool m_linkReady = false;
    bool m_captureReply = false;
    ReplyFrame m_capturedReply{};
    uint32_t m_lastPollSendTime = 0;
    bool m_operationRunning = false;
    bool m_operationAborted = false;
    // The latest exchange times, for settleMs.
    std::array<uint32_t, 16> m_exchangeMs{};
    size_t m_exchanges = 0;

    // The tap's account: when the port was opened and the request sent, and the bytes received
    // against those taken into replies or still held, so that the rest count as discarded.
    void tell(LinkFrameEvent event, std::optional<uint32_t> at = std::nullopt);
    void tellDiscarded();
    void tellNoReply();
    // The request sent last, which a reply answers or which was given up.
    void tellRequest(LinkFrameEvent &event) const;
    LinkTap *m_tap = nullptr;
    uint32_t m_openedAt = 0;
    QElapsedTimer m_openedTimer; // the tap's microseconds, apart from the protocol's clock
    CommandFrame m_sent{};
    uint32_t m_sentAt = 0;
    bool m_sentForPoll = false;
    bool m_awaitingReply = false;
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesAccounted = 0; // taken into replies or told as discarded
};
