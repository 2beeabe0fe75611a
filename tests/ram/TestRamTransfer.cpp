#include "FakeBoard.h"
#include "TransferTests.h"

#include "ram/RamTransfer.h"
#include "registers/RegisterMap.h"
#include "sim/BoardModel.h"

#include <QTest>

// Faults of the board's replies by request number (see FakeBoard).
using Faults = QMap<int, QByteArray>;

// How the board fills its replies: everything echoed; checksum and address byte but nothing
// echoed; nothing.
enum class Board { Echoing, NoEcho, Unfilled };
Q_DECLARE_METATYPE(Board)

namespace {

BoardModel::ReplyFilling fillingOf(Board board)
{
    switch (board) {
    case Board::Echoing:
        return {};
    case Board::NoEcho:
        return BoardModel::NoEcho;
    case Board::Unfilled:
        return BoardModel::Unfilled;
    }
    return {};
}

const QList<std::pair<const char *, Board>> Boards{
    {"echoing board", Board::Echoing}, {"board that echoes nothing", Board::NoEcho}, {"board that fills nothing", Board::Unfilled}};

// The RAM transfer on a fake board, its RAM filled with values that differ from entry to entry.
struct Rig {
    FakeBoard board;
    BoardLink link{board.port, board.clock};

    explicit Rig(Board kind = Board::Echoing)
        : board(fillingOf(kind))
    {
        board.link = &link;
        link.connectionOpened();
        for (int entry = 0; entry < RamEntries; ++entry)
            board.model.setRam(entry, uint16_t((entry * 37 + 5) & 0xFFF));
    }

    // The read, with every entry handed over checked for its order and value.
    RamTransferResult read(RamTransferHooks hooks = {})
    {
        handed = wrong = 0;
        hooks.cell = [this](int entry, uint16_t value) {
            QCOMPARE(entry, handed++);
            wrong += value != board.model.ram(entry);
        };
        return board.run(ReadRam(link, std::move(hooks)));
    }
    RamTransferResult write(const RamValues &values, RamTransferHooks hooks = {})
    {
        return board.run(WriteRam(link, values, std::move(hooks)));
    }
    // Entries whose value on the board is not the one written.
    int unwritten(const RamValues &values) const
    {
        int count = 0;
        for (int entry = 0; entry < RamEntries; ++entry)
            count += board.model.ram(entry) != values[size_t(entry)];
        return count;
    }

    int handed = 0;
    int wrong = 0;
};

RamValues someValues()
{
    RamValues values{};
    for (int i = 0; i < RamEntries; ++i)
        values[size_t(i)] = uint16_t((i * 11 + 1) & 0xFFF);
    return values;
}

// Requests of a clean read: three version reads, then per unit of 256 entries a pass of 256 RAM
// reads and two version reads. Where entry e is asked for.
constexpr int VersionReads = 3;
constexpr int requestOf(int entry)
{
    return VersionReads + entry / RamTransfer::MaxUnit * (RamTransfer::MaxUnit + 2) + entry % RamTransfer::MaxUnit;
}
// Requests of a clean write: the version reads, then per unit 256 RAM writes and one version read.
constexpr int writeRequestOf(int entry)
{
    return VersionReads + entry / RamTransfer::MaxUnit * (RamTransfer::MaxUnit + 1) + entry % RamTransfer::MaxUnit;
}

} // namespace

void TestRamTransfer::readTakesEachEntryOnceWhenClean_data()
{
    QTest::addColumn<Board>("board");
    for (const auto &[name, board] : Boards)
        QTest::newRow(name) << board;
}

void TestRamTransfer::readTakesEachEntryOnceWhenClean()
{
    QFETCH(Board, board);
    Rig rig(board);
    QList<int> progress;
    RamTransferHooks hooks;
    hooks.progress = [&progress](int n) { progress << n; };
    const RamTransferResult result = rig.read(std::move(hooks));
    QVERIFY(result.complete);
    QCOMPARE(rig.handed, RamEntries);
    QCOMPARE(rig.wrong, 0);
    QCOMPARE(result.passesRepeated, 0);
    // One request an entry, two known answers a unit, and the version learnt first.
    QCOMPARE(result.exchanges, RamEntries + 2 * (RamEntries / RamTransfer::MaxUnit) + VersionReads);
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), RamEntries - 1);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
}

void TestRamTransfer::readKeepsOnlyCertainEntries_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("repeated");
    for (const auto &[name, board] : Boards) {
        const bool echoing = board == Board::Echoing;
        const auto row = [name, board](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", name, what) << board;
        };
        // A doubled reply is taken for the next one and keeps every answer one behind.
        row("doubled reply") << Faults{{requestOf(100), "D"}} << !echoing;
        row("stray good frame") << Faults{{requestOf(120), "S"}} << !echoing;
        row("stray bytes, a reply in pieces") << Faults{{requestOf(130), "N"}, {requestOf(131), "P"}} << false;
        row("lost reply") << Faults{{requestOf(300), "L"}} << true;
        row("refused") << Faults{{requestOf(400), "R"}} << true;
        // The reply before comes again in the place of this one, whose own reply comes late,
        // after the replies that follow it: the pass seems clean, but the late one gives it away.
        row("doubled in the place of a late one") << Faults{{requestOf(255), "ST"}} << !echoing;
        row("doubled in the place of a late one, last entry") << Faults{{requestOf(8191), "ST"}} << !echoing;
        row("lost, then doubled") << Faults{{requestOf(600), "L"}, {requestOf(600) + 30, "D"}} << true;
        Faults everywhere;
        for (int entry = 50; entry < RamEntries; entry += 300)
            everywhere[requestOf(entry)] = "D";
        row("doubled reply every 300 entries") << everywhere << !echoing;
    }
}

void TestRamTransfer::readKeepsOnlyCertainEntries()
{
    QFETCH(Board, board);
    QFETCH(Faults, faults);
    QFETCH(bool, repeated);
    Rig rig(board);
    rig.board.faults = faults;
    const RamTransferResult result = rig.read();
    QVERIFY2(result.complete, qPrintable(RamTransferFailureText(result)));
    QCOMPARE(rig.wrong, 0);
    QCOMPARE(rig.handed, RamEntries);
    QCOMPARE(result.passesRepeated > 0, repeated);
}

void TestRamTransfer::readEndsWhereNothingIsCertain_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<QString>("fault"); // on every reply from entry 4096 on
    QTest::addColumn<QString>("failure");
    for (const auto &[name, board] : Boards) {
        QTest::addRow("%s: silent", name) << board << "L" << QStringLiteral("no reply within 1000 ms");
        QTest::addRow("%s: refusing", name) << board << "R" << QStringLiteral("status 99 instead of 100");
    }
    // The entries before stay certain: none of their values came twice, so none can have come in
    // a copy that took a held-back reply's place.
    QTest::newRow("doubling everything: never told apart")
        << Board::NoEcho << "D" << QStringLiteral("the replies for entries %1..%2 could not be told from replies to other requests in 8 passes");
}

void TestRamTransfer::readEndsWhereNothingIsCertain()
{
    QFETCH(Board, board);
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    Rig rig(board);
    for (int request = requestOf(4096); request < requestOf(4096) + 30000; ++request)
        rig.board.faults[request] = fault.toLatin1();
    const RamTransferResult result = rig.read();
    QVERIFY(!result.complete);
    QCOMPARE(RamTransferFailureText(result), failure.arg(result.entriesDone).arg(result.unitEnd - 1));
    QCOMPARE(rig.wrong, 0);
    QCOMPARE(rig.handed, result.entriesDone); // what is kept is certain, in order
    QCOMPARE(result.entriesDone, 4096);
}

void TestRamTransfer::writeIsKnownWrittenToItsEnd_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<Faults>("faults");
    for (const auto &[name, board] : Boards) {
        const auto row = [name, board](const QString &what) -> QTestData & {
            return QTest::addRow("%s: %s", name, qPrintable(what)) << board;
        };
        row(QStringLiteral("clean")) << Faults{};
        row(QStringLiteral("doubled reply")) << Faults{{writeRequestOf(100), "D"}};
        row(QStringLiteral("lost reply")) << Faults{{writeRequestOf(300), "L"}};
        // Entry 254's reply again in the place of 255's, which comes refused and 40 ms late: 255
        // was not written, and the write must not end as if it had been. Where the board echoes
        // the data written, the late refusal is known for 255's own and 255 is written again;
        // elsewhere it may be any write's of the moments before, and those are written again.
        for (const int entry : {255, 511, 8191})
            row(QStringLiteral("refusal hidden behind a doubled reply at %1").arg(entry))
                << Faults{{writeRequestOf(entry), "STR"}};
    }
}

void TestRamTransfer::writeIsKnownWrittenToItsEnd()
{
    QFETCH(Board, board);
    QFETCH(Faults, faults);
    Rig rig(board);
    rig.board.faults = faults;
    const RamValues values = someValues();
    int lastProgress = -1;
    RamTransferHooks hooks;
    hooks.progress = [&lastProgress](int n) { lastProgress = n; };
    const RamTransferResult result = rig.write(values, std::move(hooks));
    QVERIFY2(result.complete, qPrintable(RamTransferFailureText(result)));
    QCOMPARE(rig.unwritten(values), 0);
    QCOMPARE(result.entriesDone, RamEntries);
    QCOMPARE(lastProgress, RamEntries - 1);
}

void TestRamTransfer::writeFailureNamesFirstEntryNotWritten_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<int>("entriesDone");
    // The echoing board proves the refusal its own: what came before it is known written.
    QTest::newRow("echoing board") << Board::Echoing << 700;
    // Elsewhere a refusal may belong to any write of the last second: the failure names the first
    // entry not known to be written, which is at or before the one refused.
    QTest::newRow("board that echoes nothing") << Board::NoEcho << -1;
    QTest::newRow("board that fills nothing") << Board::Unfilled << -1;
}

void TestRamTransfer::writeFailureNamesFirstEntryNotWritten()
{
    QFETCH(Board, board);
    QFETCH(int, entriesDone);
    Rig rig(board);
    // Entry 700 is refused every time it is written.
    rig.board.port.responder = [&rig, inner = rig.board.port.responder](const QByteArray &request) {
        if (uint8_t(request[TelegramIndex]) == RamWriteAddressByte
            && RamEntryOf(FrameData(reinterpret_cast<const uint8_t *>(request.constData()))) == 700)
            rig.board.faults[int(rig.board.requests.size())] = "R";
        return inner(request);
    };
    const RamValues values = someValues();
    const RamTransferResult result = rig.write(values);
    QVERIFY(!result.complete);
    QCOMPARE(RamTransferFailureText(result), QStringLiteral("status 99 instead of 100"));
    if (entriesDone >= 0)
        QCOMPARE(result.entriesDone, entriesDone);
    QVERIFY(result.entriesDone <= 700);
    for (int entry = 0; entry < result.entriesDone; ++entry)
        QCOMPARE(rig.board.model.ram(entry), values[size_t(entry)]);
}

void TestRamTransfer::stopCheckEndsTheTransfer()
{
    Rig rig;
    RamTransferHooks hooks;
    hooks.stop = [&rig] { return rig.board.requests.size() == 300; };
    const RamTransferResult read = rig.read(hooks);
    QVERIFY(read.stopped);
    QCOMPARE(read.entriesDone, 256);
    QCOMPARE(rig.handed, 256);
    rig.board.requests.clear();
    const RamTransferResult written = rig.write(someValues(), hooks);
    QVERIFY(written.stopped);
    // Request 300 is entry 296's write: every write before it was proven by its echo.
    QCOMPARE(written.entriesDone, 296);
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
    values[size_t(entry)] = uint16_t(value);
    QVERIFY(rig.write(values).complete);
    QCOMPARE(rig.board.requests.size(), writeRequestOf(RamEntries - 1) + 2);
    QCOMPARE(rig.board.requests.at(writeRequestOf(entry)).toHex(' '), frame);
}

void TestRamTransfer::readFrames_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("frame");
    // 01 40 00, the address byte (7F a RAM read, 60 the chip version), the data word (for a RAM
    // read the entry high and low, two zero bytes), the checksum.
    const QByteArray version("01 40 00 60 00 00 00 00 a1");
    QTest::newRow("the version first") << 0 << version;
    QTest::newRow("entry 0") << requestOf(0) << QByteArray("01 40 00 7f 00 00 00 00 c0");
    QTest::newRow("entry 1") << requestOf(1) << QByteArray("01 40 00 7f 00 01 00 00 c1");
    QTest::newRow("entry 255") << requestOf(255) << QByteArray("01 40 00 7f 00 ff 00 00 bf");
    QTest::newRow("the version after a unit, for its last answer") << requestOf(255) + 1 << version;
    QTest::newRow("and once more, known") << requestOf(255) + 2 << version;
    QTest::newRow("entry 256") << requestOf(256) << QByteArray("01 40 00 7f 01 00 00 00 c1");
    QTest::newRow("entry 8191") << requestOf(8191) << QByteArray("01 40 00 7f 1f ff 00 00 de");
    QTest::newRow("the version last") << requestOf(8191) + 2 << version;
}

void TestRamTransfer::readFrames()
{
    QFETCH(int, request);
    QFETCH(QByteArray, frame);
    Rig rig;
    QVERIFY(rig.read().complete);
    QCOMPARE(rig.board.requests.size(), requestOf(8191) + 3);
    QCOMPARE(rig.board.requests.at(request).toHex(' '), frame);
}
