#include "FakeClock.h"
#include "FakePort.h"
#include "Tests.h"

#include "link/BoardLink.h"
#include "link/PortNames.h"

#include <QSignalSpy>
#include <QTest>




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
    const QByteArray reply = replyFrame(0x12345678);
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
    m_port->arrive(replyFrame(7, 0));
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
    m_port->arrive(replyFrame(1, 99));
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

void TestBoardLink::severalFramesKeepNewest()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    m_port->arrive(replyFrame(1) + replyFrame(2));
    QCOMPARE(poll.count(), 1);
    QCOMPARE(ReplyData(poll.at(0).at(0).value<ReplyFrame>()), 2u);
    QCOMPARE(m_port->bytesWaiting(), 0);
}

void TestBoardLink::unframedBytesAreDropped()
{
    QSignalSpy poll(m_link, &BoardLink::pollReplyReceived);
    m_link->SendCommandFrame(MakePayload(0x01, 0));
    m_port->arrive(QByteArray(1, '\x55') + replyFrame(1));
    QCOMPARE(poll.count(), 0);
    QCOMPARE(m_port->bytesWaiting(), 0);
    QVERIFY(!m_link->LinkReady()); // the watchdog will free it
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
    m_port->arrive(replyFrame(4));
    QCOMPARE(poll.count(), 1);
    QCOMPARE(ReplyData(poll.at(0).at(0).value<ReplyFrame>()), 4u);
}

void TestBoardLink::stuckOutputQueueFailsTheSend()
{
    m_port->outputQueue = 5;
    m_clock->stepPerRead = 1;
    m_clock->t = 100;
    QVERIFY(!m_link->SendCommandFrame(MakePayload(0x01, 0)));
    QVERIFY(m_port->written.isEmpty());
    QVERIFY(m_link->LinkReady());
    QVERIFY(m_clock->t > 100 + BoardLink::OutputDrainLimitMs);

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
    m_port->responder = [](const QByteArray &) { return replyFrame(0x2A, 0); };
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

