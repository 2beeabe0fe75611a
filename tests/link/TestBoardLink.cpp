#include "BoardKinds.h"
#include "FakeClock.h"
#include "FakePort.h"
#include "Tests.h"

#include "link/BoardLink.h"
#include "link/PortNames.h"
#include "sim/BoardModel.h"

#include <QSignalSpy>
#include <QTest>




// Two good exchanges, after which the link knows that the board fills its replies.
void TestBoardLink::learnFraming()
{
    for (int i = 0; i < ReplyMatcher::MatchesToDecide; ++i) {
        m_link->setLinkReady(true);
        m_link->SendCommandFrame(MakePayload(0x60, 0));
        m_port->arrive(replyFrame(0x836105, 100, 0x60));
    }
    QCOMPARE(m_link->replyMatcher().framing(), ReplyMatcher::Framing::Checked);
    m_link->setLinkReady(true);
}

void TestBoardLink::init()
{
    m_owner = std::make_unique<QObject>();
    m_port = new FakePort;
    m_port->setParent(m_owner.get());
    m_port->opened = true;
    static FakeClock clock;
    clock = FakeClock();
    m_clock = &clock;
    m_link = new BoardLink(*m_port, *m_clock, m_owner.get());
    m_link->setLinkReady(true);
}

void TestBoardLink::checksums_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("checksum");
    QTest::newRow("read MODE") << QByteArray::fromHex("0140000000000000") << 0x41;
    QTest::newRow("read version") << QByteArray::fromHex("0140006000000000") << 0xA1;
    QTest::newRow("sum wraps") << QByteArray::fromHex("014000FF1FFF0FFF") << 0x6C;
}

void TestBoardLink::checksums()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, checksum);
    CommandPayload p{};
    std::copy(payload.begin(), payload.end(), p.begin());
    QCOMPARE(int(MakeCommandFrame(p)[8]), checksum);
}

void TestBoardLink::sendWritesFrameAndClearsReady()
{
    QVERIFY(m_link->SendCommandFrame(MakePayload(0x83, 1000)));
    QCOMPARE(m_port->written.toHex(' '), QByteArray("01 40 00 83 00 00 03 e8 af"));
    QVERIFY(!m_link->LinkReady());
}

void TestBoardLink::replyWaitsForNineBytes()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    const QByteArray reply = replyFrame(0x12345678, 100, 0x01);
    m_port->arrive(reply.left(8));
    QCOMPARE(m_port->bytesWaiting(), 8); // nothing read yet
    QCOMPARE(poll.count(), 0);
    m_port->arrive(reply.mid(8));
    QCOMPARE(m_port->bytesWaiting(), 0);
    QCOMPARE(poll.count(), 1);
    QCOMPARE(ReplyData(poll.at(0).at(0).value<ReplyFrame>()), 0x12345678u);
}

void TestBoardLink::captureTakesAnyStatus()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->setCaptureReply(true);
    m_link->SendCommandFrame(MakePayload(0x83, 5));
    m_port->arrive(replyFrame(7, 0, 0x83));
    QVERIFY(m_link->LinkReady());
    QVERIFY(!m_link->CaptureReply());
    QCOMPARE(ReplyStatus(m_link->CapturedReply()), uint8_t(0));
    QCOMPARE(ReplyData(m_link->CapturedReply()), 7u);
    QCOMPARE(poll.count(), 0);
}

void TestBoardLink::badStatusLeavesLinkBusyUntilWatchdog()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_clock->t = 5000;
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    m_link->setLastPollSendTime(5000);
    m_port->arrive(replyFrame(1, 99, 0x01));
    QCOMPARE(poll.count(), 0);
    QVERIFY(!m_link->LinkReady());
    m_clock->t = 6001;
    QVERIFY(m_link->CheckWatchdog());
    QVERIFY(m_link->LinkReady());
    QCOMPARE(m_link->LastPollSendTime(), 5000u);
}

void TestBoardLink::watchdogEdges_data()
{
    QTest::addColumn<uint>("sent");
    QTest::addColumn<uint>("now");
    QTest::addColumn<bool>("fires");
    QTest::newRow("1000 ms") << 100u << 1100u << false;
    QTest::newRow("1001 ms") << 100u << 1101u << true;
    QTest::newRow("wrapped, 496 ms") << 0xFFFFFF00u << 0x000000F0u << false;
    QTest::newRow("wrapped, 1008 ms") << 0xFFFFFF00u << 0x000002F0u << true;
    QTest::newRow("clock behind by 1001 ms") << 5000u << 3999u << true;
}

void TestBoardLink::watchdogEdges()
{
    QFETCH(uint, sent);
    QFETCH(uint, now);
    QFETCH(bool, fires);
    m_link->setLinkReady(false);
    m_link->setLastPollSendTime(sent);
    m_clock->t = now;
    QCOMPARE(m_link->CheckWatchdog(), fires);
    QCOMPARE(m_link->LinkReady(), fires);
}

void TestBoardLink::onlyTheRequestsReplyIsTaken_data()
{
    QTest::addColumn<QByteArray>("bytes");  // what arrives after a read of X_ACTUAL, in pieces split at '|'
    QTest::addColumn<int>("taken");         // the data word taken, -1 for none
    const QByteArray mine = replyFrame(2, 100, 0x01);
    const QByteArray other = replyFrame(1, 100, 0x02);
    QByteArray noisy = mine;
    noisy[6] = char(noisy[6] ^ 0x10);
    QTest::newRow("its reply") << mine << 2;
    QTest::newRow("another register's") << other << -1;
    QTest::newRow("late one, then its own") << other + mine << 2;
    QTest::newRow("its own, then a late one") << mine + other << 2;
    QTest::newRow("doubled") << mine + mine << 2;
    QTest::newRow("data changed on the line") << noisy << -1;
    QTest::newRow("stray bytes first") << QByteArray("\x55\x01\x40", 3) + mine << 2;
    QTest::newRow("stray bytes, reply in pieces") << QByteArray("\x01\x40\x64\x01") + mine.left(4) + '|' + mine.mid(4)
                                                  << 2;
    QTest::newRow("late one in pieces around its own")
        << other.left(5) + '|' + other.mid(5) + mine.left(2) + '|' + mine.mid(2) << 2;
}

void TestBoardLink::onlyTheRequestsReplyIsTaken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, taken);
    learnFraming();
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    for (const QByteArray &piece : bytes.split('|'))
        m_port->arrive(piece);
    QCOMPARE(poll.count(), taken < 0 ? 0 : 1);
    if (taken >= 0)
        QCOMPARE(ReplyData(poll.at(0).at(0).value<ReplyFrame>()), uint32_t(taken));
    QCOMPARE(m_link->LinkReady(), false); // the poll frees it, or the watchdog
    QVERIFY(m_link->replyMatcher().heldBytes() < FrameSize);
}

void TestBoardLink::framingIsLearntPerConnection_data()
{
    // Replies, one per poll request: F a board that fills checksum and address byte, U one that
    // leaves both 0, C a filling board's reply with one data bit changed on the line.
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<int>("taken");
    QTest::addColumn<ReplyMatcher::Framing>("framing");
    QTest::newRow("filled") << QByteArray("FFF") << 3 << ReplyMatcher::Framing::Checked;
    QTest::newRow("unfilled, from the first reply on") << QByteArray("UUU") << 3 << ReplyMatcher::Framing::Unchecked;
    QTest::newRow("corrupted at the start: checks stay on") << QByteArray("CCF") << 1 << ReplyMatcher::Framing::Undecided;
    QTest::newRow("corrupted, then good") << QByteArray("CCFFC") << 2 << ReplyMatcher::Framing::Checked;
    QTest::newRow("a reply that passes brings the checks back") << QByteArray("UUF") << 3
                                                                << ReplyMatcher::Framing::Undecided;
    QTest::newRow("and two decide") << QByteArray("UUFFU") << 4 << ReplyMatcher::Framing::Checked;
}

void TestBoardLink::framingIsLearntPerConnection()
{
    QFETCH(QByteArray, replies);
    QFETCH(int, taken);
    QFETCH(ReplyMatcher::Framing, framing);
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->connectionOpened();
    uint8_t address = 0x01;
    for (const char kind : replies) {
        m_link->setLinkReady(true); // the poll or the watchdog freed it
        m_link->SendCommandFrame(MakePayload(address, 0));
        QByteArray reply = replyFrame(0x100 + address, 100, address);
        if (kind == 'U')
            reply[3] = reply[8] = 0;
        if (kind == 'C')
            reply[6] = char(reply[6] ^ 0x10);
        m_port->arrive(reply);
        ++address;
    }
    QCOMPARE(poll.count(), taken);
    QCOMPARE(m_link->replyMatcher().framing(), framing);

    // The next connection is learnt anew.
    m_link->connectionOpened();
    QCOMPARE(m_link->replyMatcher().framing(), ReplyMatcher::Framing::Undecided);
}

void TestBoardLink::sameAddressRepliesAreToldApartByTheirEcho()
{
    learnFraming();
    // RAM reads: the reply to request n carries entry n - 1, its index in bits 31..16.
    const auto ramRead = [this](uint32_t entry) {
        return m_link->Exchange(MakePayload(RamReadAddressByte, entry << 16)).has_value();
    };
    const auto ramAnswer = [](uint32_t entry) { return replyFrame(entry << 16 | (0x100 + entry), 100, 0x7F); };
    m_port->responder = [&](const QByteArray &request) {
        const uint32_t asked = uint8_t(request[5]);
        return ramAnswer(asked == 0 ? 0 : asked - 1);
    };
    QVERIFY(ramRead(0));
    QVERIFY(ramRead(1));
    QVERIFY(ramRead(2));
    QVERIFY(m_link->replyMatcher().echoes(ReplyMatcher::Echo::RamIndex));
    // Request 3: the reply to request 2, doubled, comes first; it is not taken for entry 2.
    m_port->responder = [&](const QByteArray &) { return ramAnswer(1); };
    QTimer::singleShot(1, m_port, [&] { m_port->arrive(ramAnswer(2)); });
    QVERIFY(ramRead(3));
    QCOMPARE(ReplyData(m_link->CapturedReply()), 2u << 16 | 0x102);

    // A poll read after a RAM read gets the RAM entry: not shown, the link is free again.
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_port->responder = {};
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    m_port->arrive(replyFrame(3u << 16 | 0x103, 100, 0x01));
    QCOMPARE(poll.count(), 0);
    QVERIFY(m_link->LinkReady());

    // Writes to one register: a board that echoes the written word tells a doubled reply of the
    // write before from the reply to this one.
    m_port->responder = [](const QByteArray &request) {
        return replyTo(request, FrameData(reinterpret_cast<const uint8_t *>(request.constData())));
    };
    QVERIFY(m_link->Exchange(MakePayload(0x83, 1000)).has_value());
    QVERIFY(m_link->replyMatcher().echoes(ReplyMatcher::Echo::WriteData));
    m_port->responder = [this](const QByteArray &request) {
        QTimer::singleShot(1, m_port, [this, request] { m_port->arrive(replyTo(request, 2000, 99)); });
        return replyTo(request, 1000);
    };
    const std::optional<ReplyFrame> second = m_link->Exchange(MakePayload(0x83, 2000));
    QVERIFY(second.has_value());
    QCOMPARE(ReplyStatus(*second), uint8_t(99)); // its own reply, with its refusal
}

void TestBoardLink::unaskedReplyIsIgnored()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_port->arrive(replyFrame(9)); // no request in flight
    QCOMPARE(poll.count(), 0);
    QVERIFY(m_link->LinkReady());
}

void TestBoardLink::staleBytesAreClearedBeforeSending()
{
    m_port->arrive(QByteArray("\x01\x40\x64", 3)); // the start of a reply that never finished
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    QCOMPARE(m_port->bytesWaiting(), 0);
    m_port->arrive(replyFrame(4, 100, 0x01));
    QCOMPARE(poll.count(), 1);
    QCOMPARE(ReplyData(poll.at(0).at(0).value<ReplyFrame>()), 4u);
}

void TestBoardLink::stuckOutputQueueFailsTheSend()
{
    QSignalSpy stalled(m_link, &BoardLink::outputStalled);
    m_port->outputQueue = 5;
    QVERIFY(!m_link->SendCommandFrame(MakePayload(0x01, 0)));
    QVERIFY(m_port->written.isEmpty());
    QVERIFY(m_link->LinkReady());
    // The link waits in the port, which blocks, instead of asking it again and again.
    QCOMPARE(m_port->drainWaitMs, int(BoardLink::OutputDrainLimitMs));
    QCOMPARE(stalled.count(), 1);

    m_port->opened = false;
    m_port->outputQueue = 0;
    QVERIFY(!m_link->SendCommandFrame(MakePayload(0x01, 0)));
}

void TestBoardLink::waitReturnsAfterOnePassWhenReady()
{
    bool pumped = false;
    QTimer::singleShot(0, this, [&] { pumped = true; });
    m_link->WaitForLink();
    QVERIFY(pumped);
}

void TestBoardLink::waitEndsJustAfterTheLimit()
{
    // The clock jumps 500 ms at a time: the wait must go on at exactly 1000 ms and end at 1500.
    m_link->setLinkReady(false);
    m_clock->t = 10000;
    QTimer step;
    connect(&step, &QTimer::timeout, this, [this] { m_clock->t += 500; });
    step.start(1);
    m_link->WaitForLink();
    step.stop();
    QCOMPARE(m_clock->t, 11500u);
    QVERIFY(!m_link->LinkReady());
}

void TestBoardLink::waitEndsWhenReplyArrives()
{
    m_port->responder = [](const QByteArray &request) { return replyTo(request, 0x2A, 0); };
    const std::optional<ReplyFrame> reply = m_link->Exchange(MakePayload(0x83, 1000));
    QVERIFY(reply.has_value());
    QCOMPARE(ReplyData(*reply), 0x2Au);
    QCOMPARE(m_clock->t, 0u);
}

void TestBoardLink::abortEndsTheWait()
{
    QVERIFY(m_link->beginOperation());
    QTimer::singleShot(5, this, [this] { m_link->abortOperation(); });
    QVERIFY(!m_link->Exchange(MakePayload(0x83, 1)).has_value());
    QVERIFY(m_link->operationAborted());
    QCOMPARE(m_clock->t, 0u); // ended by the abort, not by the limit
    m_link->endOperation();
}

void TestBoardLink::carriedOutOutcomes_data()
{
    QTest::addColumn<int>("status"); // of the reply; -1 none, -2 the operation is ended first
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("failure");
    using O = CarriedOut::Outcome;
    QTest::newRow("status 100") << 100 << int(O::Done) << QString();
    QTest::newRow("other status") << 99 << int(O::Refused) << QStringLiteral("status 99 instead of 100");
    QTest::newRow("no reply") << -1 << int(O::NoReply) << QStringLiteral("no reply within 1000 ms");
    QTest::newRow("port closed") << -2 << int(O::Aborted) << QStringLiteral("the port was closed");
}

void TestBoardLink::carriedOutOutcomes()
{
    QFETCH(int, status);
    QFETCH(int, outcome);
    QFETCH(QString, failure);
    if (status >= 0)
        m_port->responder = [status](const QByteArray &request) { return replyTo(request, 7, uint8_t(status)); };
    QTimer step; // time passes only for the reply that never comes
    connect(&step, &QTimer::timeout, this, [this] { m_clock->t += 100; });
    if (status == -1)
        step.start(1);
    QVERIFY(m_link->beginOperation());
    if (status == -2)
        m_link->abortOperation();
    const CarriedOut result = m_link->CarryOut(MakePayload(0x83, 1));
    m_link->endOperation();
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(CarriedOutFailureText(result), failure);
    if (status >= 0)
        QCOMPARE(ReplyData(result.reply), 7u);
}

namespace {

// A board whose answers to the first heldBack requests are preceded by a reply held back from an
// earlier read of the register (0x111); a request's own reply (0x1000 + its address) follows
// only while the link listens.
struct HeldBackReplies {
    QList<uint8_t> asked;
    QList<QByteArray> following;

    HeldBackReplies(FakePort &port, int heldBack)
    {
        port.responder = [this, heldBack](const QByteArray &request) {
            const uint8_t address = uint8_t(request[TelegramIndex]);
            asked << address;
            const QByteArray right = replyTo(request, 0x1000u + address);
            if (asked.size() > heldBack)
                return right;
            following << right;
            return replyTo(request, 0x111);
        };
        port.whenWaited = [this, &port] {
            while (!following.isEmpty())
                port.arrive(following.takeFirst());
        };
    }
};

} // namespace

void TestBoardLink::confirmedExchangeOutwaitsHeldBackReplies_data()
{
    QTest::addColumn<int>("heldBack"); // requests answered first by a reply held back from before
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("outcome");
    using O = CarriedOut::Outcome;
    QTest::newRow("none") << 0 << 1 << int(O::Done);
    QTest::newRow("before the first answer") << 1 << 2 << int(O::Done);
    QTest::newRow("before every answer") << 3 << 3 << int(O::Doubtful);
}

void TestBoardLink::confirmedExchangeOutwaitsHeldBackReplies()
{
    QFETCH(int, heldBack);
    QFETCH(int, requests);
    QFETCH(int, outcome);
    learnFraming();
    m_clock->stepPerRead = 1;
    const HeldBackReplies board(*m_port, heldBack);
    const CarriedOut result = m_link->CarryOutConfirmed(MakePayload(0x23, 0));
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(board.asked.size(), requests);
    if (result.done())
        QCOMPARE(ReplyData(result.reply), 0x1023u);
    else
        QCOMPARE(CarriedOutFailureText(result), QStringLiteral("its reply could not be told from a reply to another request"));
}

void TestBoardLink::confirmedBatchAsksAgainOnlyWhatIsInDoubt()
{
    learnFraming();
    m_clock->stepPerRead = 1;
    // Only the first read of 0x21 takes a held-back reply; its own comes while the link listens
    // after the whole batch, and only 0x21 is asked again.
    const HeldBackReplies board(*m_port, 1);
    const CommandPayload reads[] = {MakePayload(0x21, 0), MakePayload(0x23, 0), MakePayload(0x24, 0)};
    const std::vector<CarriedOut> results = m_link->CarryOutAllConfirmed(reads);
    QCOMPARE(board.asked, (QList<uint8_t>{0x21, 0x23, 0x24, 0x21}));
    QCOMPARE(results.size(), size_t(3));
    for (size_t i = 0; i < results.size(); ++i) {
        QVERIFY(results[i].done());
        QCOMPARE(ReplyData(results[i].reply), 0x1000u + reads[i][TelegramIndex]);
    }
}

namespace {
struct RecordingTap : LinkTap {
    std::vector<LinkFrameEvent> events;
    void linkFrame(const LinkFrameEvent &event) override { events.push_back(event); }
};
} // namespace

void TestBoardLink::tapHearsEveryFrame()
{
    RecordingTap tap;
    m_clock->t = 500;
    m_link->connectionOpened();
    m_link->setTap(&tap);
    using K = LinkFrameEvent::Kind;

    // A caller's exchange: stray bytes before the reply, the reply 3 ms after the request.
    m_port->responder = [this](const QByteArray &request) {
        m_clock->t += 3;
        return QByteArray("\x55\x66") + replyTo(request, 42);
    };
    m_clock->t = 510;
    QVERIFY(m_link->Exchange(MakePayload(0x01, 0)).has_value());
    // The poll's request that is never answered, given up by the watchdog.
    m_port->responder = nullptr;
    m_link->setLastPollSendTime(m_clock->now());
    QVERIFY(m_link->SendCommandFrame(MakePayload(0x02, 0)));
    m_clock->t += 1001;
    QVERIFY(m_link->CheckWatchdog());

    QCOMPARE(int(tap.events.size()), 5);
    QCOMPARE(int(tap.events[0].kind), int(K::Sent));
    QCOMPARE(tap.events[0].timeMs, 10u);
    QCOMPARE(tap.events[0].bytes.toHex(' '), QByteArray("01 40 00 01 00 00 00 00 42"));
    QVERIFY(!tap.events[0].poll);
    QCOMPARE(int(tap.events[1].kind), int(K::Discarded));
    QCOMPARE(tap.events[1].discarded, 2);
    QCOMPARE(int(tap.events[2].kind), int(K::Received));
    QCOMPARE(tap.events[2].exchangeMs, 3);
    QCOMPARE(ReplyData(*reinterpret_cast<const ReplyFrame *>(tap.events[2].bytes.constData())), 42u);
    QVERIFY(!tap.events[2].badChecksum);
    QCOMPARE(int(tap.events[3].kind), int(K::Sent));
    QVERIFY(tap.events[3].poll);
    QCOMPARE(int(tap.events[4].kind), int(K::NoReply));
    QCOMPARE(tap.events[4].exchangeMs, 1001);
    QVERIFY(tap.events[4].poll);
    m_link->setTap(nullptr);
}

void TestBoardLink::tapTellsWhatEachReplyAnswers_data()
{
    AddBoardKinds();
}

void TestBoardLink::tapTellsWhatEachReplyAnswers()
{
    QFETCH(bool, unfilled);
    BoardModel board;
    if (unfilled)
        board.setReplyFilling(BoardModel::Unfilled);
    for (int entry = 4; entry <= 7; ++entry)
        board.setRam(entry, uint16_t(0x100 + entry));
    bool answering = true;
    m_port->responder = [&](const QByteArray &request) {
        CommandFrame frame;
        std::copy_n(request.constData(), FrameSize, frame.begin());
        const ReplyFrame reply = board.answer(frame, m_clock->now());
        return answering ? QByteArray(reinterpret_cast<const char *>(reply.data()), FrameSize) : QByteArray();
    };
    RecordingTap tap;
    m_link->connectionOpened();
    m_link->setTap(&tap);
    const auto ramRead = [](uint32_t entry) { return MakePayload(RamReadAddressByte, entry << 16); };
    const CommandPayload readXActual = MakePayload(0x01, 0);

    // Entries 4 to 6 read in a row, then a register: each reply carries the entry asked before.
    for (uint32_t entry = 4; entry <= 6; ++entry)
        QVERIFY(m_link->Exchange(ramRead(entry)));
    QVERIFY(m_link->Exchange(readXActual));
    // Entry 7 went out with the reply to a write that never came: the next reply carries none.
    QVERIFY(m_link->Exchange(ramRead(7)));
    answering = false;
    m_link->setLastPollSendTime(m_clock->now());
    QVERIFY(m_link->SendCommandFrame(MakePayload(0x83, 1000)));
    m_clock->t += 1001;
    QVERIFY(m_link->CheckWatchdog());
    answering = true;
    QVERIFY(m_link->Exchange(readXActual));
    m_link->setTap(nullptr);

    QStringList told;
    for (const LinkFrameEvent &event : tap.events) {
        const QString request = QStringLiteral("%1 %2")
                                    .arg(event.requestAddress, 2, 16, QLatin1Char('0'))
                                    .arg(event.requestData, 8, 16, QLatin1Char('0'));
        if (event.kind == LinkFrameEvent::Kind::NoReply)
            told << QStringLiteral("no reply to ") + request;
        if (event.kind != LinkFrameEvent::Kind::Received)
            continue;
        const uint32_t value = ReplyData(*reinterpret_cast<const ReplyFrame *>(event.bytes.constData())) & 0xFFFF;
        told << QStringLiteral("reply to %1: %2")
                    .arg(request, event.ramEntry ? QStringLiteral("entry %1 = %2").arg(*event.ramEntry).arg(value, 0, 16)
                                                 : QStringLiteral("no entry"));
    }
    QCOMPARE(told, (QStringList{
                       "reply to 7f 00040000: no entry",
                       "reply to 7f 00050000: entry 4 = 104",
                       "reply to 7f 00060000: entry 5 = 105",
                       "reply to 01 00000000: entry 6 = 106",
                       "reply to 7f 00070000: no entry",
                       "no reply to 83 000003e8",
                       "reply to 01 00000000: no entry",
                   }));
}

void TestBoardLink::oneOperationAtATime()
{
    QVERIFY(m_link->beginOperation());
    QVERIFY(!m_link->beginOperation());
    m_link->abortOperation();
    m_link->endOperation();
    QVERIFY(!m_link->operationAborted());
    QVERIFY(m_link->beginOperation());
    m_link->endOperation();
    m_link->abortOperation(); // nothing running: nothing to end
    QVERIFY(!m_link->operationAborted());
}

void TestBoardLink::portNames()
{
    QCOMPARE(ExtractField(QStringLiteral("ttyACM0 KRV836 Eval-836 board"), QStringLiteral(" "), 1),
             QStringLiteral("ttyACM0"));
    QCOMPARE(ExtractField(QStringLiteral("COM4"), QStringLiteral(" "), 1), QStringLiteral("COM4"));
    QCOMPARE(ExtractField(QStringLiteral("a b"), QStringLiteral(" "), 3), QString());
    QCOMPARE(ExtractField(QStringLiteral("a b c"), QStringLiteral(" "), 2), QStringLiteral("b"));
#if !defined(Q_OS_WIN)
    QCOMPARE(DeviceNameForPort(QStringLiteral("ttyS0")), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(DeviceNameForPort(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
    QCOMPARE(DeviceNameForPort(QString()), QStringLiteral("/dev/"));
#endif
}

