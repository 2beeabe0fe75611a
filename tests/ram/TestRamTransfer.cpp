#include "FakeClock.h"
#include "FakePort.h"
#include "Tests.h"

#include "ram/RamTransfer.h"
#include "sim/BoardModel.h"

#include <QTest>
#include <QTimer>

namespace {

// The simulated board answering over an in-memory port; the clock runs fast so that a missing
// reply ends its wait at once.
struct Rig {
    FakePort port;
    FakeClock clock;
    BoardModel board;
    BoardLink link{port, clock};
    int frames = 0;
    int dropAt = -1;    // the exchange whose reply is lost
    int refuseAt = -1;  // the exchange answered with status 99
    QTimer fast;

    Rig()
    {
        port.opened = true;
        link.setLinkReady(true);
        port.responder = [this](const QByteArray &bytes) {
            CommandFrame frame{};
            std::copy(bytes.begin(), bytes.end(), frame.begin());
            ReplyFrame reply = board.answer(frame, 0);
            const int n = frames++;
            if (n == dropAt)
                return QByteArray();
            if (n == refuseAt)
                reply[ReplyStatusIndex] = 99;
            return QByteArray(reinterpret_cast<const char *>(reply.data()), FrameSize);
        };
        QObject::connect(&fast, &QTimer::timeout, [this] { clock.t += 400; });
        fast.start(1);
    }
};

} // namespace

void TestRamTransfer::writeThenReadGivesValuesBack()
{
    Rig rig;
    RamValues values{};
    for (int i = 0; i < RamEntries; ++i)
        values[i] = uint16_t((i * 37 + 5) & 0xFFF);
    int lastProgress = -1;
    RamTransfer transfer(rig.link);
    QVERIFY(transfer.write(values, [&](int n) { lastProgress = n; }).complete);
    QCOMPARE(lastProgress, RamEntries - 1);
    QCOMPARE(rig.frames, RamEntries);
    QCOMPARE(rig.board.ram(4095), values[4095]);

    QList<int> order;
    RamValues read{};
    rig.frames = 0;
    QVERIFY(transfer.read([&](int entry, uint16_t value) { order << entry; read[entry] = value; }, [](int) {}).complete);
    QCOMPARE(rig.frames, RamEntries + 1);
    QCOMPARE(order.size(), RamEntries);
    QCOMPARE(order.first(), 0);
    QCOMPARE(order.last(), RamEntries - 1);
    QVERIFY(read == values);
}

void TestRamTransfer::readAnswersArriveOneTelegramLate()
{
    Rig rig;
    rig.board.setRam(0, 0x111);
    rig.board.setRam(1, 0x222);
    rig.board.setRam(8191, 0xABC);
    QList<QByteArray> written;
    RamTransfer transfer(rig.link);
    QMap<int, uint16_t> cells;
    QVERIFY(transfer.read([&](int entry, uint16_t value) { cells[entry] = value; }, [](int) {}).complete);
    QCOMPARE(cells[0], uint16_t(0x111));
    QCOMPARE(cells[1], uint16_t(0x222));
    QCOMPARE(cells[8191], uint16_t(0xABC));
    // The first request asks for entry 0, the last two both for entry 8191.
    const QByteArray all = rig.port.written;
    QCOMPARE(all.mid(0, 9).toHex(' '), QByteArray("01 40 00 7f 00 00 00 00 c0"));
    QCOMPARE(all.mid(9 * 8191, 8).toHex(' '), QByteArray("01 40 00 7f 1f ff 00 00"));
    QCOMPARE(all.mid(9 * 8192, 8).toHex(' '), QByteArray("01 40 00 7f 1f ff 00 00"));
}

void TestRamTransfer::readStopsAtMissingReply()
{
    Rig rig;
    rig.dropAt = 5;
    QMap<int, uint16_t> cells;
    const RamTransferResult result =
        RamTransfer(rig.link).read([&](int entry, uint16_t value) { cells[entry] = value; }, [](int) {});
    QVERIFY(!result.complete);
    QCOMPARE(result.failedExchange, 5);
    QCOMPARE(cells.keys(), (QList<int>{0, 1, 2, 3})); // nothing made up for entry 4
    QCOMPARE(rig.frames, 6);
}

void TestRamTransfer::writeStopsAtRefusedReply()
{
    Rig rig;
    rig.refuseAt = 2;
    const RamTransferResult result = RamTransfer(rig.link).write(RamValues{}, [](int) {});
    QVERIFY(!result.complete);
    QCOMPARE(result.failedExchange, 2);
    QCOMPARE(rig.frames, 3);
}

void TestRamTransfer::writeFrames_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("frame");
    // 01 40 00, the write address byte FF, the entry high and low, the value high and low, the
    // checksum.
    QTest::newRow("entry 0") << 0 << 0x07FF << QByteArray("01 40 00 ff 00 00 07 ff 46");
    QTest::newRow("entry 1") << 1 << 0x0800 << QByteArray("01 40 00 ff 00 01 08 00 49");
    QTest::newRow("entry 255") << 255 << 0x0FFF << QByteArray("01 40 00 ff 00 ff 0f ff 4d");
    QTest::newRow("entry 256") << 256 << 0x0001 << QByteArray("01 40 00 ff 01 00 00 01 42");
    QTest::newRow("entry 8191, all 16 bits") << 8191 << 0xFFFF << QByteArray("01 40 00 ff 1f ff ff ff 5c");
}

void TestRamTransfer::writeFrames()
{
    QFETCH(int, entry);
    QFETCH(int, value);
    QFETCH(QByteArray, frame);
    Rig rig;
    RamValues values{};
    values[entry] = uint16_t(value);
    QVERIFY(RamTransfer(rig.link).write(values, [](int) {}).complete);
    QCOMPARE(rig.port.written.size(), RamEntries * FrameSize);
    QCOMPARE(rig.port.written.mid(entry * FrameSize, FrameSize).toHex(' '), frame);
}

void TestRamTransfer::readFrames_data()
{
    QTest::addColumn<int>("exchange");
    QTest::addColumn<QByteArray>("frame");
    // 01 40 00, the read address byte 7F, the entry high and low, two zero bytes, the checksum.
    QTest::newRow("entry 0") << 0 << QByteArray("01 40 00 7f 00 00 00 00 c0");
    QTest::newRow("entry 1") << 1 << QByteArray("01 40 00 7f 00 01 00 00 c1");
    QTest::newRow("entry 255") << 255 << QByteArray("01 40 00 7f 00 ff 00 00 bf");
    QTest::newRow("entry 256") << 256 << QByteArray("01 40 00 7f 01 00 00 00 c1");
    QTest::newRow("entry 8191") << 8191 << QByteArray("01 40 00 7f 1f ff 00 00 de");
    QTest::newRow("entry 8191 again, for its answer") << 8192 << QByteArray("01 40 00 7f 1f ff 00 00 de");
}

void TestRamTransfer::readFrames()
{
    QFETCH(int, exchange);
    QFETCH(QByteArray, frame);
    Rig rig;
    QVERIFY(RamTransfer(rig.link).read([](int, uint16_t) {}, [](int) {}).complete);
    QCOMPARE(rig.port.written.size(), (RamEntries + 1) * FrameSize);
    QCOMPARE(rig.port.written.mid(exchange * FrameSize, FrameSize).toHex(' '), frame);
}
