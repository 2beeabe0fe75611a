#include "FakeClock.h"
#include "FakePort.h"
#include "TransferTests.h"

#include "ram/RamTransfer.h"
#include "registers/RegisterMap.h"
#include "sim/BoardModel.h"

#include <QTest>
#include <QTimer>

// Faults of the line by request number (see Line).
using Faults = QMap<int, char>;

// How the board fills its RAM replies: the entry index echoed; checksum and address byte but no
// index; nothing.
enum class Board { Echoing, NoIndex, Unfilled };
Q_DECLARE_METATYPE(Board)

namespace {

BoardModel::ReplyFilling fillingOf(Board board)
{
    switch (board) {
    case Board::Echoing:
        return {};
    case Board::NoIndex:
        return {true, false};
    case Board::Unfilled:
        return BoardModel::Unfilled;
    }
    return {};
}

QByteArray bytesOf(const ReplyFrame &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), FrameSize);
}

// The simulated board behind a line that carries one frame for every request: a reply too many
// stays one request ahead until the program listens without asking, as it does on a real line
// while requests follow each other closely. Faults by request number (from 0): 'D' the reply
// comes twice, 'L' it is lost, 'S' the reply before it comes again ahead of it, 'R' refused
// with status 99. The clock runs fast, so that a lost reply ends its wait at once.
struct Line {
    FakePort port;
    FakeClock clock;
    BoardModel board;
    BoardLink link{port, clock};
    Faults faults;
    bool echoesWrites = true;
    int requests = 0;
    QList<QByteArray> onTheWay;
    ReplyFrame last{};
    QTimer fast;

    explicit Line(Board kind = Board::Echoing)
    {
        board.setReplyFilling(fillingOf(kind));
        for (int entry = 0; entry < RamEntries; ++entry)
            board.setRam(entry, uint16_t((entry * 37 + 5) & 0xFFF));
        port.opened = true;
        link.connectionOpened();
        port.responder = [this](const QByteArray &bytes) {
            CommandFrame frame{};
            std::copy(bytes.begin(), bytes.end(), frame.begin());
            ReplyFrame reply = board.answer(frame, 0);
            if (!echoesWrites && (frame[TelegramIndex] & WriteFlag))
                std::fill(reply.begin() + ReplyDataIndex, reply.begin() + PayloadSize, 0);
            const char fault = faults.value(requests++);
            if (fault == 'R')
                reply[ReplyStatusIndex] = 99;
            if (board.replyFilling().checksumAndAddress)
                reply[PayloadSize] = Checksum(reply.data(), PayloadSize);
            if (fault == 'S')
                onTheWay << bytesOf(last);
            if (fault != 'L')
                onTheWay << bytesOf(reply);
            if (fault == 'D')
                onTheWay << bytesOf(reply);
            last = reply;
            return onTheWay.isEmpty() ? QByteArray() : onTheWay.takeFirst();
        };
        port.whenWaited = [this] {
            while (!onTheWay.isEmpty())
                port.arrive(onTheWay.takeFirst());
        };
        QObject::connect(&fast, &QTimer::timeout, [this] { clock.t += 400; });
        fast.start(1);
    }

    uint16_t truth(int entry) const { return board.ram(entry); }
};

// Requests of a read: three version reads, then per block of 256 entries a pass of 256 RAM
// reads and two version reads, twice where the board does not echo the entry index.
constexpr int VersionReads = 3;
int passStart(Board board, int block, int pass)
{
    const int passes = board == Board::Echoing ? 1 : 2;
    return VersionReads + (block * passes + pass) * (RamTransfer::BlockEntries + 2);
}

} // namespace

void TestRamTransfer::readKeepsOnlyCertainEntries_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("repeated");
    QTest::addColumn<int>("entriesDone");
    const QList<std::pair<const char *, Board>> boards{
        {"echoing board", Board::Echoing}, {"no index", Board::NoIndex}, {"unfilled", Board::Unfilled}};
    for (const auto &[name, board] : boards) {
        const bool echoing = board == Board::Echoing;
        const auto row = [name, board](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", name, what) << board;
        };
        row("clean") << Faults{} << true << false << RamEntries;
        // A doubled reply is taken for the next one and keeps every answer one behind.
        row("doubled reply") << Faults{{100, 'D'}} << true << !echoing << RamEntries;
        row("stray good frame") << Faults{{120, 'S'}} << true << !echoing << RamEntries;
        // The lost reply after it brings the answers back in step: only the second pass shows.
        if (!echoing)
            row("doubled, then one lost") << Faults{{100, 'D'}, {150, 'L'}} << true << true << RamEntries;
        // Whether a try's passes show the reply too many by the markers or by their difference,
        // a block whose every pass meets one is never certain.
        Faults everyPass;
        for (int request = 50; request < passStart(board, RamTransfer::PassesOfBlock, 0); request += 100)
            everyPass[request] = 'D';
        row("doubled in every pass") << everyPass << echoing << !echoing << (echoing ? RamEntries : 0);
        row("lost reply") << Faults{{passStart(board, 2, 0) + 10, 'L'}} << false << false << 512;
    }
}

void TestRamTransfer::readKeepsOnlyCertainEntries()
{
    QFETCH(Board, board);
    QFETCH(Faults, faults);
    QFETCH(bool, complete);
    QFETCH(bool, repeated);
    QFETCH(int, entriesDone);
    Line line(board);
    line.faults = faults;
    int next = 0;
    int wrong = 0;
    const RamTransferResult result = RamTransfer(line.link).read(
        [&](int entry, uint16_t value) {
            QCOMPARE(entry, next++);
            wrong += value != line.truth(entry);
        },
        [](int) {});
    QCOMPARE(wrong, 0);
    QCOMPARE(result.complete, complete);
    QCOMPARE(result.passesRepeated > 0, repeated);
    QCOMPARE(result.entriesDone, entriesDone);
    QCOMPARE(next, entriesDone);
    QCOMPARE(result.doubtful, !complete && !faults.values().contains('L'));
}

void TestRamTransfer::writeThenReadGivesValuesBack()
{
    Line line;
    RamValues values{};
    for (int i = 0; i < RamEntries; ++i)
        values[i] = uint16_t((i * 53 + 9) & 0xFFF);
    int lastProgress = -1;
    RamTransfer transfer(line.link);
    QVERIFY(transfer.write(values, [&](int n) { lastProgress = n; }).complete);
    QCOMPARE(lastProgress, RamEntries - 1);
    QCOMPARE(line.requests, RamEntries);
    QCOMPARE(line.board.ram(4095), values[4095]);

    RamValues read{};
    QList<int> progress;
    QVERIFY(transfer.read([&](int entry, uint16_t value) { read[entry] = value; }, [&](int n) { progress << n; }).complete);
    QVERIFY(read == values);
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), RamEntries - 1);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
}

void TestRamTransfer::writeRepeatsABlockWhoseRepliesAreInDoubt_data()
{
    QTest::addColumn<bool>("echoesWrites");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("passesRepeated");
    QTest::addColumn<int>("entriesDone");
    QTest::newRow("doubled reply, written word echoed") << true << Faults{{100, 'D'}} << true << 0 << RamEntries;
    QTest::newRow("doubled reply, nothing echoed") << false << Faults{{100, 'D'}} << true << 1 << RamEntries;
    QTest::newRow("doubled in the last block") << false << Faults{{8100, 'D'}} << true << 1 << RamEntries;
    QTest::newRow("refused") << true << Faults{{2, 'R'}} << false << 0 << 2;
}

void TestRamTransfer::writeRepeatsABlockWhoseRepliesAreInDoubt()
{
    QFETCH(bool, echoesWrites);
    QFETCH(Faults, faults);
    QFETCH(bool, complete);
    QFETCH(int, passesRepeated);
    QFETCH(int, entriesDone);
    Line line;
    line.echoesWrites = echoesWrites;
    line.faults = faults;
    RamValues values{};
    for (int i = 0; i < RamEntries; ++i)
        values[i] = uint16_t((i * 11 + 1) & 0xFFF);
    const RamTransferResult result = RamTransfer(line.link).write(values, [](int) {});
    QCOMPARE(result.complete, complete);
    QCOMPARE(result.passesRepeated, passesRepeated);
    QCOMPARE(result.entriesDone, entriesDone);
    for (int entry = 0; entry < entriesDone; ++entry)
        QCOMPARE(line.board.ram(entry), values[entry]);
    if (!complete)
        QCOMPARE(RamTransferFailureText(result), QStringLiteral("status 99 instead of 100"));
}

void TestRamTransfer::stopCheckEndsTheTransfer()
{
    Line line;
    RamTransfer transfer(line.link);
    transfer.setStopCheck([&line] { return line.requests == 300; });
    const RamTransferResult read = transfer.read([](int, uint16_t) {}, [](int) {});
    QVERIFY(read.stopped);
    QCOMPARE(read.entriesDone, 256);
    line.requests = 0;
    const RamTransferResult written = transfer.write(RamValues{}, [](int) {});
    QVERIFY(written.stopped);
    QCOMPARE(written.entriesDone, 300);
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
    Line line;
    RamValues values{};
    values[entry] = uint16_t(value);
    QVERIFY(RamTransfer(line.link).write(values, [](int) {}).complete);
    QCOMPARE(line.port.written.size(), RamEntries * FrameSize);
    QCOMPARE(line.port.written.mid(entry * FrameSize, FrameSize).toHex(' '), frame);
}

void TestRamTransfer::readFrames_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("frame");
    // 01 40 00, the address byte (7F a RAM read, 60 the chip version), the data word (for a RAM
    // read the entry high and low, two zero bytes), the checksum.
    const QByteArray version("01 40 00 60 00 00 00 00 a1");
    QTest::newRow("the version first") << 0 << version;
    QTest::newRow("entry 0") << 3 << QByteArray("01 40 00 7f 00 00 00 00 c0");
    QTest::newRow("entry 1") << 4 << QByteArray("01 40 00 7f 00 01 00 00 c1");
    QTest::newRow("entry 255") << 258 << QByteArray("01 40 00 7f 00 ff 00 00 bf");
    QTest::newRow("the version after a block, for its last answer") << 259 << version;
    QTest::newRow("and once more, known") << 260 << version;
    QTest::newRow("entry 256") << 261 << QByteArray("01 40 00 7f 01 00 00 00 c1");
    QTest::newRow("entry 8191") << 8256 << QByteArray("01 40 00 7f 1f ff 00 00 de");
    QTest::newRow("the version last") << 8258 << version;
}

void TestRamTransfer::readFrames()
{
    QFETCH(int, request);
    QFETCH(QByteArray, frame);
    Line line;
    QVERIFY(RamTransfer(line.link).read([](int, uint16_t) {}, [](int) {}).complete);
    QCOMPARE(line.port.written.size(), (VersionReads + 32 * (RamTransfer::BlockEntries + 2)) * FrameSize);
    QCOMPARE(line.port.written.mid(request * FrameSize, FrameSize).toHex(' '), frame);
}
