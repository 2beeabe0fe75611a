/*
 * Runs the krv836ctl program as a child process against a simulated board and checks its exit
 * status, stdout, stderr, the files it writes, and the board model's registers and RAM afterwards.
 * Each test starts its own PtyBoardServer and may set faults on it (dropped, doubled, split or
 * stray replies, pacing, hang-up, stop) before runCtl or a QProcess starts the program. The model
 * is read and changed through withModel. framesServed counts the requests the board answered, so a
 * count of zero shows that a refused command sent nothing. The statuses checked are 0 on success,
 * 1 for bad input, 2 for a board or port failure, 3 for a file or output error, 4 for a time-out,
 * and 130 after SIGINT during a RAM transfer.
 */
#include "Tests.h"

#include "BoardKinds.h"
#include "files/DeviceNode.h"

#include "calc/WaveformRun.h"
#include "ctl/CommandTable.h"
#include "files/FileKind.h"
#include "ram/RamFile.h"
#include "ram/RamTable.h"
#include "registers/MotionRegisters.h"
#include "registers/RegisterMap.h"
#include "sim/PtyBoardServer.h"
#include "tools/ProgramVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

// Lets BoardModel::ReplyFilling be a QTest column type for writeThatActsIsSentOnce_data.
Q_DECLARE_METATYPE(BoardModel::ReplyFilling)
#include <map>
#include <sys/stat.h>

namespace {

struct CtlResult {
    // -1 when the program crashed or did not finish in time.
    int exitCode = -1;
    QString out;
    QString err;
};

QString ctlProgram()
{
    // krv836ctl is expected next to the test executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/krv836ctl");
}

// Runs krv836ctl on the board's port to its end; the board serves from a thread of its own.
CtlResult runCtl(const PtyBoardServer &board, const QStringList &args)
{
    QProcess process;
    process.start(ctlProgram(), QStringList{QStringLiteral("--port"), board.devicePath()} + args);
    // Two minutes cover a whole RAM transfer. On a time-out the default CtlResult is returned
    // (exit code -1, no output), and QProcess's destructor kills the child.
    if (!process.waitForFinished(120000))
        return {};
    // A crash also counts as -1, so it cannot be taken for any of the program's statuses.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty, so comparing it with a written file fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY returns from this helper only; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A text with FILE standing for a file in dir and DIR for dir itself.
QString inDir(const QTemporaryDir &dir, QString text)
{
    // FILE is replaced first, then DIR. For example "FILE/x.836" becomes a path under a folder
    // FILE in dir that does not exist.
    return text.replace(QStringLiteral("FILE"), dir.filePath(QStringLiteral("FILE"))).replace(QStringLiteral("DIR"), dir.path());
}

// The file FILE stands for in args: in dir, with contents when they are not empty.
QString placeFile(const QTemporaryDir &dir, QStringList &args, const QByteArray &contents)
{
    // The path is returned whether a file was made or not, so missing-file rows and output rows
    // use it too.
    const QString path = dir.filePath(QStringLiteral("FILE"));
    // Empty contents mean no file at all, which the rows for missing files rely on.
    if (!contents.isEmpty()) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
    }
    for (QString &arg : args)
        arg = inDir(dir, arg);
    return path;
}

// A whole RAM file as the values it writes.
RamValues ramFileValues(const QByteArray &file)
{
    QStringList cells;
    // Cells are parsed first and then turned into values; a file that does not convert gives a
    // value-initialised table instead of stopping here.
    ApplyRamFile(file, cells);
    return RamValuesFromCells(cells).value_or(RamValues{});
}

uint32_t modelReg(PtyBoardServer &board, uint8_t address)
{
    uint32_t value = 0;
    // The value is copied out inside withModel's callback, as every model access in these tests
    // is.
    board.withModel([&](BoardModel &model) { value = model.reg(address); });
    return value;
}

// A RAM file in the window's format whose entries all differ from the simulator's start.
QByteArray rampRamFile()
{
    QStringList cells;
    // Entry k holds (7k + 3) mod 4096, within 12 bits; entry 0 is 3, which
    // badInputSendsNothing_data finds by its text "0x003".
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << ReadCellText(uint16_t((entry * 7 + 3) % 4096));
    // Formatted as the window writes RAM files, so files from ram write and ram read can be
    // compared byte for byte.
    return FormatRamFile(cells);
}

} // namespace

// Declares a local PtyBoardServer under the given name and ends the test with the board's error
// text if it cannot start.
#define START_BOARD(board)                                                                                             \
    PtyBoardServer board;                                                                                              \
    QVERIFY2(board.start(), qPrintable(board.errorString()))

// A board of the kind the test row names: one that fills reply checksum, address byte and RAM
// entry index, or one that fills none of them.
#define START_BOARD_OF_KIND(board)                                                                                     \
    QFETCH(bool, unfilled);                                                                                            \
    START_BOARD(board);                                                                                                \
    if (unfilled)                                                                                                      \
        board.withModel([](BoardModel &model) { model.setReplyFilling(BoardModel::Unfilled); })


void TestCtlCommands::getAndSetRoundTrip_data()
{
    // Adds the board-kind rows with their unfilled column, which START_BOARD_OF_KIND fetches, so
    // the round trip runs once per kind.
    AddBoardKinds();
}

void TestCtlCommands::getAndSetRoundTrip()
{
    START_BOARD_OF_KIND(board);
    // Register names in any letter case, a hexadecimal value, and a binary value to address 0x00
    // are all accepted in one set.
    CtlResult set = runCtl(board, {QStringLiteral("set"), QStringLiteral("x_target=-100"), QStringLiteral("V_MAX=0x100"),
                                   QStringLiteral("0x00=0b100000010")});
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    // -100 is stored as its 32-bit two's complement.
    QCOMPARE(modelReg(board, Reg::X_TARGET), uint32_t(-100));
    QCOMPARE(modelReg(board, Reg::V_MAX), 0x100u);

    CtlResult get = runCtl(board, {QStringLiteral("get"), QStringLiteral("X_TARGET"), QStringLiteral("v_max"),
                                   QStringLiteral("MODE"), QStringLiteral("version")});
    // An unknown name anywhere in the list fails the whole get before any register is read.
    QCOMPARE(get.exitCode, 1); // "version" is no register: nothing is read
    QCOMPARE(get.err, QStringLiteral("krv836ctl: no register named \"version\"\n"));

    get = runCtl(board, {QStringLiteral("get"), QStringLiteral("X_TARGET"), QStringLiteral("v_max"), QStringLiteral("MODE")});
    QVERIFY2(get.exitCode == 0, qPrintable(get.err));
    // Each line shows the value as its register reads it and then the raw 32 bits: X_TARGET
    // signed, V_MAX plain, MODE in binary. 0b100000010 = 0x102 was written to address 0x00 and
    // reads back under the name MODE.
    QCOMPARE(get.out, QStringLiteral("X_TARGET = -100 (0xFFFFFF9C)\nV_MAX = 256 (0x00000100)\nMODE = 0100000010 (0x00000102)\n"));

    get = runCtl(board, {QStringLiteral("get"), QStringLiteral("--json"), QStringLiteral("X_TARGET")});
    const QJsonObject x = QJsonDocument::fromJson(get.out.toUtf8()).array().at(0).toObject();
    // JSON gives the signed value as a number and the raw bits as a hexadecimal string.
    QCOMPARE(x.value(QStringLiteral("value")).toInteger(), -100);
    QCOMPARE(x.value(QStringLiteral("raw")).toString(), QStringLiteral("0xFFFFFF9C"));

    get = runCtl(board, {QStringLiteral("get"), QStringLiteral("9")}); // a decimal address
    QCOMPARE(get.out, QStringLiteral("X_TARGET = -100 (0xFFFFFF9C)\n"));

    const CtlResult version = runCtl(board, {QStringLiteral("version")});
    // version prints the version text the board reports.
    QCOMPARE(version.out, QStringLiteral("KRV836 V1.05\n"));
}

void TestCtlCommands::badInputSendsNothing_data()
{
    QTest::addColumn<QStringList>("args"); // FILE stands for a file in a temporary folder
    QTest::addColumn<QByteArray>("file");  // its contents; none: no such file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // the start of stderr's last line, after "krv836ctl: "
    // 16777216 is 2^24, one past A_MAX's range; V_MAX=5 before it is valid but is not sent either.
    QTest::newRow("value out of range") << QStringList{"set", "V_MAX=5", "A_MAX=16777216"} << QByteArray() << 1
                                        << "A_MAX: 16777216 is outside 0..16777215";
    QTest::newRow("unknown register") << QStringList{"set", "V_MAXX=5"} << QByteArray() << 1 << "no register named \"V_MAXX\"";
    QTest::newRow("register without read address") << QStringList{"get", "AMAX_DMAX"} << QByteArray() << 1
                                                   << "AMAX_DMAX has no read address";
    QTest::newRow("register file, error on line 3")
        << QStringList{"apply", "FILE"} << QByteArray("V_MAX = 1000\n# then\nA_MAX = -1\nD_MAX = 5\n") << 1 << "FILE: nothing sent";
    // A missing file ends with status 3; only the "FILE: " prefix is compared, since the system's
    // reason follows it.
    QTest::newRow("register file missing") << QStringList{"apply", "FILE"} << QByteArray() << 3 << "FILE: ";
    // The ramp file with its first entry's text changed; entry 0 is named together with its line
    // and item.
    QTest::newRow("RAM file with a bad entry") << QStringList{"ram", "write", "FILE"} << rampRamFile().replace("0x003", "0xG03")
                                               << 1 << "FILE: entry 0 (line 1, item 1) is not a number; nothing sent";
    // Three entries where the whole table is needed: the fourth, entry 3, has no value.
    QTest::newRow("RAM file too short") << QStringList{"ram", "write", "FILE"} << QByteArray("0x1, 0x2, 0x3\r\n") << 1
                                        << "FILE: entry 3 (line 1, item 4) has no value; nothing sent";
    QTest::newRow("RAM file missing") << QStringList{"ram", "write", "FILE"} << QByteArray() << 3 << "FILE: ";
    QTest::newRow("RAM entry above 12 bits") << QStringList{"ram", "write", "FILE"} << rampRamFile().replace("0x003", "0x1234")
                                             << 1 << "FILE: entry 0 (line 1, item 1) is 0x1234, outside 0..0xFFF; nothing sent";
    QTest::newRow("RAM entry negative") << QStringList{"ram", "write", "FILE"} << rampRamFile().replace("0x003", "-5") << 1
                                        << "FILE: entry 0 (line 1, item 1) is -5, outside 0..0xFFF; nothing sent";
    // FILE is never created here, so FILE/x.836 lies in a folder that does not exist, and the read
    // is refused before the board is asked.
    QTest::newRow("RAM read into a missing folder") << QStringList{"ram", "read", "FILE/x.836"} << QByteArray() << 3
                                                    << "FILE/x.836: No such file or directory; nothing sent";
    QTest::newRow("calculated RAM file into a missing folder")
        << QStringList{"ram", "calc", "--expr", "2047", "--write", "FILE/x.836"} << QByteArray() << 3
        << "FILE/x.836: No such file or directory; nothing sent";
    QTest::newRow("register dump into a directory") << QStringList{"dump", "DIR"} << QByteArray() << 3
                                                    << "DIR: Cannot save to a directory; nothing sent";
    // 4096 does not fit in 12 bits; the calculator writes no file, which the .836 check below
    // confirms.
    QTest::newRow("calculator overflow") << QStringList{"ram", "calc", "--expr", "4096", "--write", "FILE.836"} << QByteArray()
                                         << 1 << "Overflow! At least one value is greater than 4095 ($FFF). Nothing written.";
    QTest::newRow("bad expression") << QStringList{"ram", "calc", "--expr", "sin(", "--write", "FILE.836"} << QByteArray() << 1
                                    << "Missing \")\" in the expression!";
    QTest::newRow("unknown command") << QStringList{"move", "X"} << QByteArray() << 1 << "no command \"move\"";
    QTest::newRow("unknown option") << QStringList{"get", "--fast", "X_ACTUAL"} << QByteArray() << 1 << "Unknown option 'fast'.";
    // --count accepts only whole numbers in 1..2147483647.
    QTest::newRow("bad count") << QStringList{"watch", "--count", "0"} << QByteArray() << 1
                               << "--count: \"0\" is not a whole number in 1..2147483647";
    // X_TARGET moves the motor, so without --allow-motion the whole file is refused.
    QTest::newRow("register file that moves the motor")
        << QStringList{"apply", "FILE"} << QByteArray("V_MAX = 1000\nX_TARGET = 2\n") << 1
        << "FILE: nothing sent (--allow-motion writes the lines that move the motor, last)";
    // Bit names are checked against STATUS's own list before anything is read.
    QTest::newRow("wait for a bit that is none")
        << QStringList{"wait", "--until", "STATUS:Moving"} << QByteArray() << 1
        << "--until \"STATUS:Moving\": STATUS has no bit \"Moving\" (its bits: Target pos. reached, Target vel. "
           "reached, Velocity is zero, ENC_WARNDIST exceeded)";
    QTest::newRow("wait for no condition") << QStringList{"wait", "--until", "X_ACTUAL"} << QByteArray() << 1
                                           << "--until \"X_ACTUAL\": not REG:BIT";
    QTest::newRow("wait without a condition") << QStringList{"wait", "--timeout", "1"} << QByteArray() << 1
                                              << "usage: krv836ctl wait --until CONDITION";
    QTest::newRow("wait with a time-out that is none")
        << QStringList{"wait", "--until", "X_ACTUAL==0", "--timeout", "ten"} << QByteArray() << 1
        << "--timeout: \"ten\" is not a time in seconds";
    QTest::newRow("time-out without waiting") << QStringList{"set", "--timeout", "5", "V_MAX=1"} << QByteArray() << 1
                                              << "--timeout goes with --wait-target";
}

void TestCtlCommands::badInputSendsNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    START_BOARD(board);
    QTemporaryDir dir;
    const QString path = placeFile(dir, args, file);

    const CtlResult result = runCtl(board, args);
    QCOMPARE(result.exitCode, exitCode);
    const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
    // Only the start of stderr's last line is compared, since earlier lines may name single file
    // lines.
    QVERIFY2(lines.last().startsWith(QStringLiteral("krv836ctl: ") + inDir(dir, error)), qPrintable(result.err));
    // No request reached the board, not even the chip version read: each refusal comes before any
    // exchange.
    QCOMPARE(board.framesServed(), 0u);
    // No run may leave a .836 file beside FILE; the calculator rows aim their output at FILE.836.
    QVERIFY(!QFile::exists(path + QStringLiteral(".836")));
}

void TestCtlCommands::boardFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("dropEvery"); // the first request of every run is a read of the chip version
    QTest::addColumn<QString>("error"); // DEVICE stands for the board's port
    // With every second reply dropped, the second request, the X_ACTUAL read, goes unanswered.
    QTest::newRow("read") << QStringList{"get", "X_ACTUAL"} << QByteArray() << 2
                          << "read of X_ACTUAL: no reply within 1000 ms on DEVICE";
    // With every third reply dropped, V_MAX (request 2) is written and X_TARGET (request 3) is
    // not.
    QTest::newRow("write") << QStringList{"set", "V_MAX=7", "X_TARGET=5"} << QByteArray() << 3
                           << "write of X_TARGET: no reply within 1000 ms on DEVICE";
    // The line that moves the motor goes last: it is the fourth request.
    QTest::newRow("register file") << QStringList{"apply", "--allow-motion", "FILE"}
                                   << QByteArray("X_TARGET = 2\nV_MAX = 1\n\nA_MAX = 3\n") << 4
                                   << "FILE: line 1: write of X_TARGET: no reply within 1000 ms on DEVICE; lines 2, 4 "
                                      "were written before it";
}

void TestCtlCommands::boardFailures()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, dropEvery);
    QFETCH(QString, error);
    START_BOARD(board);
    QTemporaryDir dir;
    const QString path = placeFile(dir, args, file);

    // Set before the program starts, so the count of requests includes the first version read.
    board.dropEvery(dropEvery);
    const CtlResult result = runCtl(board, args);
    // Status 2 stands for a board that did not answer.
    QCOMPARE(result.exitCode, 2);
    // FILE and DEVICE become the real paths before the whole stderr is compared.
    error.replace(QStringLiteral("FILE"), path).replace(QStringLiteral("DEVICE"), board.devicePath());
    QCOMPARE(result.err, QStringLiteral("krv836ctl: ") + error + QLatin1Char('\n'));
    QCOMPARE(QFile::exists(path), !file.isEmpty()); // a failed read writes no file
}

void TestCtlCommands::lostDeviceEndsWatch()
{
    START_BOARD(board);
    QProcess process;
    process.start(ctlProgram(), {QStringLiteral("--port"), board.devicePath(), QStringLiteral("watch"), QStringLiteral("X_ACTUAL")});
    // Waits for the first output, so the watch is surely running when the board hangs up.
    QVERIFY(process.waitForReadyRead(10000));
    board.hangUp();
    QVERIFY(process.waitForFinished(10000));
    // A lost device ends watch with status 2, the same as an unanswered request.
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("krv836ctl: read of X_ACTUAL: the device %1 was lost").arg(board.devicePath())),
             qPrintable(err));
}

void TestCtlCommands::interruptEndsWatchWithCompleteOutput()
{
    START_BOARD(board);
    QProcess process;
    process.start(ctlProgram(), {QStringLiteral("--port"), board.devicePath(), QStringLiteral("watch"), QStringLiteral("--csv")});
    QByteArray out;
    // At least four lines, the CSV header and three data lines, so that the interrupt hits a watch
    // in progress.
    while (out.count('\n') < 4 && process.waitForReadyRead(10000))
        out += process.readAllStandardOutput();
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(10000));
    // SIGINT ends watch normally with status 0; the signal does not kill the process.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    out += process.readAllStandardOutput();
    // The output ends with a newline, and every line has the header's comma count, so no
    // half-written line is left.
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> lines = out.trimmed().split('\n');
    for (const QByteArray &line : lines)
        QCOMPARE(line.count(','), lines.first().count(','));
}

void TestCtlCommands::watchCountGivesTheLines_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("headerLines");
    // The table and CSV forms start with a header line; JSON has none, with one object per line.
    QTest::newRow("table") << QString() << 1;
    QTest::newRow("csv") << "--csv" << 1;
    QTest::newRow("json") << "--json" << 0;
}

void TestCtlCommands::watchCountGivesTheLines()
{
    QFETCH(QString, format);
    QFETCH(int, headerLines);
    START_BOARD(board);
    QStringList args{QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("5")};
    if (!format.isEmpty())
        args << format;
    const CtlResult result = runCtl(board, args);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QStringList lines = result.out.trimmed().split(QLatin1Char('\n'));
    // --count 5 gives exactly five data lines after any header, and the board then has served 1 +
    // 5 × 18 = 91 requests.
    QCOMPARE(lines.size(), 5 + headerLines);
    // The default registers are those of the status poll's cycle: 18 and the time.
    if (format == QLatin1String("--csv"))
        QCOMPARE(lines.last().count(QLatin1Char(',')), 18);
    // In JSON each line is one object keyed by register name, and CHIP_VERSION is among the
    // default registers.
    if (format == QLatin1String("--json"))
        QCOMPARE(QJsonDocument::fromJson(lines.last().toUtf8()).object().value(QStringLiteral("CHIP_VERSION")).toInteger(),
                 0x836105);
    // 1 version read, then 18 a pass.
    QCOMPARE(board.framesServed(), 1u + 5 * 18);
}

void TestCtlCommands::ramWriteThenReadGivesTheSameFile_data()
{
    AddBoardKinds();
}

void TestCtlCommands::ramWriteThenReadGivesTheSameFile()
{
    START_BOARD_OF_KIND(board);
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("ramp.836"));
    const QString read = dir.filePath(QStringLiteral("back.836"));
    writeFile(written, rampRamFile());

    const CtlResult write = runCtl(board, {QStringLiteral("ram"), QStringLiteral("write"), QStringLiteral("--verify"), written});
    QVERIFY2(write.exitCode == 0, qPrintable(write.err));
    uint16_t last = 0;
    board.withModel([&](BoardModel &model) { last = model.ram(RamEntries - 1); });
    // The last entry shows that the write ran to the end of the RAM.
    QCOMPARE(last, uint16_t(((RamEntries - 1) * 7 + 3) % 4096));

    const CtlResult readBack = runCtl(board, {QStringLiteral("ram"), QStringLiteral("read"), read});
    QVERIFY2(readBack.exitCode == 0, qPrintable(readBack.err));
    // The file read back equals the file written, byte for byte, so formatting and parsing agree.
    QCOMPARE(readAll(read), readAll(written));
    // After a RAM read the board still owes its last answer: the next run's reads are not fooled.
    const CtlResult get = runCtl(board, {QStringLiteral("get"), QStringLiteral("MODE")});
    QCOMPARE(get.out, QStringLiteral("MODE = 0000000000 (0x00000000)\n"));
}

void TestCtlCommands::ramCalcWritesTheCalculatorsTable_data()
{
    AddBoardKinds();
}

void TestCtlCommands::ramCalcWritesTheCalculatorsTable()
{
    START_BOARD_OF_KIND(board);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sine.836"));
    // 2047 + 2047·sin spans 0..4094, so the table fits 12 bits and goes both to the file and to
    // the board.
    const QString expression = QStringLiteral("2047+2047*sin(2*pi*x/8192)");
    const CtlResult result = runCtl(board, {QStringLiteral("ram"), QStringLiteral("calc"), QStringLiteral("--expr"), expression,
                                            QStringLiteral("--write"), path});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    WaveTable table;
    // The same expression, run in this process, gives the reference table.
    QVERIFY(RunExpression(expression, table).fits());
    // The saved file is that reference table formatted as a RAM file.
    QCOMPARE(readAll(path), FormatRamFile(RamCellTexts(table.RamValues)));
    board.withModel([&](BoardModel &model) {
        for (int entry : {0, 2048, 6144, RamEntries - 1})
            QCOMPARE(int(model.ram(entry)), table.RamValues[size_t(entry)]);
    });

    const CtlResult harmonics = runCtl(board, {QStringLiteral("ram"), QStringLiteral("calc"), QStringLiteral("--harmonics"),
                                               QStringLiteral("sin:1:1,sin:0.5:2,sin:0.25:4"), path});
    QVERIFY2(harmonics.exitCode == 0, qPrintable(harmonics.err));
    QCOMPARE(harmonics.out, QStringLiteral("Scale: 0.819204440910\n")); // as the calculator's scale field shows it
}

void TestCtlCommands::dumpThenApplyRestores_data()
{
    AddBoardKinds();
}

void TestCtlCommands::dumpThenApplyRestores()
{
    START_BOARD_OF_KIND(board);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.reg"));
    // Values unlike a fresh board's: a large V_MAX, a hexadecimal ENC_MODE and a negative
    // VENC_US_CONST.
    QCOMPARE(runCtl(board, {QStringLiteral("set"), QStringLiteral("V_MAX=123456"), QStringLiteral("ENC_MODE=0x2001"),
                            QStringLiteral("VENC_US_CONST=-7")})
                 .exitCode,
             0);
    const CtlResult dump = runCtl(board, {QStringLiteral("dump"), path});
    QVERIFY2(dump.exitCode == 0, qPrintable(dump.err));
    // The dump writes ENC_MODE in hexadecimal and X_TARGET only as a commented-out line that gives
    // its reason.
    QVERIFY(readAll(path).contains("\nENC_MODE = 0x2001\n"));
    QVERIFY(readAll(path).contains("\n# X_TARGET = 0  # moves the motor: position mode runs to it\n"));
    // The motor stands elsewhere now: applying the dump must neither move it nor its counter.
    board.withModel([](BoardModel &model) {
        model.setReg(Reg::X_TARGET, 777);
        model.setReg(Reg::X_ACTUAL, 777);
    });
    // The three registers are overwritten before apply, so the restore shows in the values.
    QCOMPARE(runCtl(board, {QStringLiteral("set"), QStringLiteral("V_MAX=1"), QStringLiteral("ENC_MODE=0"),
                            QStringLiteral("VENC_US_CONST=0")})
                 .exitCode,
             0);

    const CtlResult apply = runCtl(board, {QStringLiteral("apply"), path});
    QVERIFY2(apply.exitCode == 0, qPrintable(apply.err));
    // apply restored the three dumped values, while X_TARGET and X_ACTUAL kept 777: nothing was
    // sent to them.
    QCOMPARE(modelReg(board, Reg::V_MAX), 123456u);
    QCOMPARE(modelReg(board, Reg::ENC_MODE), 0x2001u);
    QCOMPARE(modelReg(board, Reg::VENC_US_CONST), uint32_t(-7));
    QCOMPARE(modelReg(board, Reg::X_TARGET), 777u);
    QCOMPARE(modelReg(board, Reg::X_ACTUAL), 777u);
}

// Output that cannot be written ends the command with exit status 3 and the system's reason,
// whatever the command: /dev/full as stdout takes nothing.
void TestCtlCommands::unwritableStdoutFails_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("version") << QStringList{"version"};
    QTest::newRow("version as JSON") << QStringList{"version", "--json"};
    QTest::newRow("get") << QStringList{"get", "X_ACTUAL", "V_MAX"};
    QTest::newRow("ports as JSON") << QStringList{"ports", "--json"};
    QTest::newRow("dump to stdout") << QStringList{"dump", "-"};
    QTest::newRow("RAM read to stdout") << QStringList{"ram", "read", "-"};
    QTest::newRow("watch") << QStringList{"watch", "--count", "3", "--csv"};
    QTest::newRow("help") << QStringList{"--help"};
}

void TestCtlCommands::unwritableStdoutFails()
{
    QFETCH(QStringList, args);
    START_BOARD(board);
    QProcess process;
    // Every write to /dev/full fails with ENOSPC.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(ctlProgram(), QStringList{QStringLiteral("--port"), board.devicePath()} + args);
    QVERIFY(process.waitForFinished(60000));
    // The message carries the system's text for ENOSPC, whatever the command.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("krv836ctl: cannot write to standard output: %1\n").arg(qt_error_string(ENOSPC)));
    QCOMPARE(process.exitCode(), 3);
}

// Where a command's output may go besides a regular file: stdout, a pipe, a FIFO, a device.
// <fifo> is a FIFO that no program reads; <null> and <full> are character devices.
void TestCtlCommands::outputTargets_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // stderr after "krv836ctl: "; empty: nothing
    QTest::addColumn<QByteArray>("outStart");
    // /dev/stdout is the pipe QProcess reads, so the dump arrives on stdout.
    QTest::newRow("dump to /dev/stdout, a pipe") << QStringList{"dump", "/dev/stdout"} << 0 << QString()
                                                  << QByteArray("# KRV836 registers read from ");
    QTest::newRow("RAM read to -") << QStringList{"ram", "read", "-"} << 0 << QString() << QByteArray("0x");
    // A null device takes everything: status 0 and nothing on stdout.
    QTest::newRow("RAM read to a null device") << QStringList{"ram", "read", "<null>"} << 0 << QString() << QByteArray();
    // A full device fails with ENOSPC and status 3.
    QTest::newRow("dump to a full device") << QStringList{"dump", "<full>"} << 3 << "<full>: " + qt_error_string(ENOSPC)
                                           << QByteArray();
    // Refused before the board is asked anything: a RAM read is not made for nobody.
    QTest::newRow("dump to a FIFO without reader") << QStringList{"dump", "<fifo>"} << 3
                                                   << "<fifo>: No program reads from this FIFO; nothing sent" << QByteArray();
    QTest::newRow("RAM read to a FIFO without reader") << QStringList{"ram", "read", "<fifo>"} << 3
                                                       << "<fifo>: No program reads from this FIFO; nothing sent" << QByteArray();
}

void TestCtlCommands::outputTargets()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(QByteArray, outStart);
    START_BOARD(board);
    QTemporaryDir dir;
    // A FIFO that no program opens for reading; the program must refuse it before writing.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // CharacterDevice returns an empty path where device nodes cannot be made, and the test is
    // skipped then.
    const std::map<QString, QString> targets{{QStringLiteral("<fifo>"), fifo},
                                             {QStringLiteral("<null>"), CharacterDevice(dir, DeviceNode::Null)},
                                             {QStringLiteral("<full>"), CharacterDevice(dir, DeviceNode::Full)}};
    std::map<QString, FileKind> kinds;
    for (const auto &[name, path] : targets) {
        if (path.isEmpty())
            QSKIP("device nodes cannot be made here");
        // Each placeholder is replaced by the real path, both in args and in the expected error.
        args.replaceInStrings(name, path);
        error.replace(name, path);
        // The kind of each target is recorded before the run and compared after it, so no target
        // may be turned into a regular file.
        kinds[path] = KindOfFile(path);
    }

    QProcess process;
    process.start(ctlProgram(), QStringList{QStringLiteral("--port"), board.devicePath()} + args);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // An empty expected error means stderr stays empty.
    QCOMPARE(err, error.isEmpty() ? QString() : QStringLiteral("krv836ctl: %1\n").arg(error));
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY(process.readAllStandardOutput().startsWith(outStart));
    for (const auto &[path, kind] : kinds)
        QCOMPARE(KindOfFile(path), kind);
    // Refused targets end with "nothing sent", and the board saw no request.
    if (error.endsWith(QLatin1String("nothing sent")))
        QCOMPARE(board.framesServed(), 0u);
}

// Ctrl+C during a RAM transfer: the exchange in flight is finished, the program says where it
// stopped and what that leaves, writes no partial file and ends with status 130. The board is
// paced like a real line, so that the transfer is still running when the signal comes.
void TestCtlCommands::interruptStopsRamTransfer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file"); // FILE's contents before the run
    QTest::addColumn<QString>("after");   // after "stopped at entry N of 8192; ", N standing for N
    // A read stopped midway leaves FILE with its old contents.
    QTest::newRow("read") << QStringList{"ram", "read", "FILE"} << QByteArray("the old table") << "nothing was written to FILE";
    // A write stopped at entry N leaves entries 0..N-1 written and the rest as they were.
    QTest::newRow("write") << QStringList{"ram", "write", "FILE"} << rampRamFile() << "entries 0..N-1 were written";
    QTest::newRow("calculator's write") << QStringList{"ram", "calc", "--expr", "4095-x/2", "--write", "FILE"} << QByteArray()
                                        << "entries 0..N-1 were written";
}

void TestCtlCommands::interruptStopsRamTransfer()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QString, after);
    START_BOARD(board);
    // Pacing like a real line keeps the transfer running long enough for the signal to arrive.
    board.setPaced(true);
    RamValues start{};
    // The RAM before the run, for the entries that a stopped write never reaches.
    board.withModel([&](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            start[size_t(entry)] = model.ram(entry);
    });
    QTemporaryDir dir;
    const QString path = placeFile(dir, args, file);

    QProcess process;
    process.start(ctlProgram(), QStringList{QStringLiteral("--port"), board.devicePath()} + args);
    // Past the first blocks, which a read hands over only once they are certain.
    QTRY_VERIFY_WITH_TIMEOUT(board.framesServed() > 1200, 20000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(10000));
    // SIGINT is caught: the program exits on its own, and with status 130.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpressionMatch stop =
        QRegularExpression(QStringLiteral("^krv836ctl: stopped at entry (\\d+) of 8192; (.*)\n$")).match(err);
    QVERIFY2(stop.hasMatch(), qPrintable(err));
    QCOMPARE(process.exitCode(), 130);
    const int stoppedAt = stop.captured(1).toInt();
    // N is at least 1 and below the count of requests served, since each entry done took at least
    // one request.
    QVERIFY(stoppedAt > 0 && uint64_t(stoppedAt) < board.framesServed());
    // N-1 in the expected text becomes the stop entry minus one; for example N = 1300 gives
    // 0..1299.
    QCOMPARE(stop.captured(2), inDir(dir, after).replace(QStringLiteral("N-1"), QString::number(stoppedAt - 1)));

    // For a read only FILE's contents matter: they must be the old bytes.
    if (args.contains(QStringLiteral("read"))) {
        QCOMPARE(readAll(path), file);
        return;
    }
    // Entries 0..N-1 hold the file's values, the rest what they held before.
    const RamValues written = ramFileValues(readAll(path));
    board.withModel([&](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            QCOMPARE(model.ram(entry), entry < stoppedAt ? written[size_t(entry)] : start[size_t(entry)]);
    });
}

// The lines of a register file quoted in messages show control characters and bytes that are
// not UTF-8 escaped: a binary file cannot drive the terminal.
void TestCtlCommands::binaryRegisterFileIsQuotedEscaped()
{
    START_BOARD(board);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("binary.reg"));
    const char bytes[] = "V_MAX = 1000\n\x1b[2J\x07V_\0MAX = 5\r\nA_MAX\x9b = 1\n";
    // sizeof bytes - 1 keeps the embedded NUL and drops only the string's terminator.
    writeFile(path, QByteArray(bytes, sizeof bytes - 1));

    const CtlResult result = runCtl(board, {QStringLiteral("apply"), path});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("krv836ctl: %1: line 2: no register named \"\\x1b[2J\\x07V_\\x00MAX\"\n"
                                        "krv836ctl: %1: line 3: no register named \"A_MAX\\x9b\"\n"
                                        "krv836ctl: %1: nothing sent\n")
                             .arg(path));
    QCOMPARE(board.framesServed(), 0u);
}

// A settings file that is a FIFO would hold krv836ctl at its first port discovery for ever; it
// is passed by with a line on stderr.
void TestCtlCommands::settingsFileThatIsNoFileIsPassedBy()
{
    QTemporaryDir dir;
    // The settings path lies under the XDG_CONFIG_HOME set below.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("user/krv836")));
    const QString settings = dir.filePath(QStringLiteral("user/krv836/krv836-eval.conf"));
    // The settings file is a FIFO that no program writes to.
    QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("user")));
    // XDG_CONFIG_DIRS points at a folder that does not exist, so no system-wide settings join in.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("system")));

    QProcess process;
    process.setProcessEnvironment(environment);
    // ports --json needs no board, yet it reads the settings.
    process.start(ctlProgram(), {QStringLiteral("ports"), QStringLiteral("--json")});
    const bool finished = process.waitForFinished(10000);
    // A hanging child is killed so that the test can end and the temporary folder can be removed.
    if (!finished)
        process.kill();
    QVERIFY2(finished, "krv836ctl hangs on the settings file");
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("krv836ctl: the settings file %1 is a FIFO, not a regular file: it is ignored\n").arg(settings));
    QCOMPARE(process.exitCode(), 0);
    // The FIFO is left as it was, not replaced by a regular file.
    QCOMPARE(KindOfFile(settings), FileKind::Fifo);
}

// A register file that sets a register whose write moves the motor is refused whole, naming its
// lines, unless --allow-motion; then those lines are written after the others.
void TestCtlCommands::applyWritesMotionOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("allowMotion");
    QTest::newRow("refused") << false;
    QTest::newRow("allowed") << true;
}

void TestCtlCommands::applyWritesMotionOnlyWhenAllowed()
{
    QFETCH(bool, allowMotion);
    START_BOARD(board);
    board.withModel([](BoardModel &model) {
        // The motor stands at 55 on its target, so any change to X_ACTUAL shows that a write took
        // place.
        model.setReg(Reg::X_TARGET, 55);
        model.setReg(Reg::X_ACTUAL, 55);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("move.reg"));
    writeFile(path, "V_MAX = 4321\nX_ACTUAL = 10\n# the move\nX_TARGET = 10\n");

    QStringList args{QStringLiteral("apply"), path};
    if (allowMotion)
        args.insert(1, QStringLiteral("--allow-motion"));
    const CtlResult result = runCtl(board, args);
    if (!allowMotion) {
        QCOMPARE(result.exitCode, 1);
        // Both motion lines are named with their line numbers and reasons; X_ACTUAL's reason comes
        // from MotionReason, so the test follows its text.
        QCOMPARE(result.err,
                 QStringLiteral("krv836ctl: %1: line 2: X_ACTUAL moves the motor: %2\n"
                                "krv836ctl: %1: line 4: X_TARGET moves the motor: position mode runs to it\n"
                                "krv836ctl: %1: nothing sent (--allow-motion writes the lines that move the motor, last)\n")
                     .arg(path, MotionReason(RegisterAt(Reg::X_ACTUAL))));
        // Refused whole: not even V_MAX was sent.
        QCOMPARE(board.framesServed(), 0u);
        QCOMPARE(modelReg(board, Reg::X_ACTUAL), 55u);
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(modelReg(board, Reg::V_MAX), 4321u);
    // X_TARGET took the file's value; X_ACTUAL is checked only after the motor settles.
    QCOMPARE(modelReg(board, Reg::X_TARGET), 10u);
    // X_ACTUAL, written first, starts a move towards the old target until X_TARGET follows a few
    // exchanges later; the motor then ramps back to 10 and stands there (the simulated board
    // moves as it is read).
    const CtlResult settled = runCtl(board, {QStringLiteral("wait"), QStringLiteral("--until"),
                                             QStringLiteral("X_ACTUAL==10"), QStringLiteral("--timeout"), QStringLiteral("5")});
    QVERIFY2(settled.exitCode == 0, qPrintable(settled.err));
    // X_ACTUAL stands at 10 once the wait returns.
    QCOMPARE(modelReg(board, Reg::X_ACTUAL), 10u);
}

// wait reads until its conditions hold: it is still reading while they do not, and ends with
// status 0 once a move has made them true (whether the board's motor jumps or ramps).
void TestCtlCommands::waitSeesTheConditionBecomeTrue_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::newRow("status bit") << QStringList{"STATUS:Target pos. reached"};
    QTest::newRow("status bit in any letter case") << QStringList{"status:target POS. reached"};
    QTest::newRow("two registers") << QStringList{"X_ACTUAL==X_TARGET"};
    QTest::newRow("decimal address and a number") << QStringList{"1>=300"};
    // Several --until conditions must all hold; 0x0B names a register by its hexadecimal address.
    QTest::newRow("all of several") << QStringList{"0x0B:Velocity is zero", "X_ACTUAL==300"};
}

void TestCtlCommands::waitSeesTheConditionBecomeTrue()
{
    QFETCH(QStringList, conditions);
    START_BOARD(board);
    board.withModel([](BoardModel &model) {
        model.setReg(Reg::V_MAX, 0); // the target is set, but the motor may not move yet
        model.setReg(Reg::X_TARGET, 300);
    });
    // A 30 s time-out, far longer than the test waits, so only the conditions can end the run.
    QStringList args{QStringLiteral("--port"), board.devicePath(), QStringLiteral("wait"), QStringLiteral("--timeout"),
                     QStringLiteral("30")};
    for (const QString &condition : conditions)
        args << QStringLiteral("--until") << condition;
    QProcess process;
    process.start(ctlProgram(), args);
    // After more than 20 requests the wait must still be reading, because the conditions do not
    // hold yet.
    QTRY_VERIFY_WITH_TIMEOUT(board.framesServed() > 20, 10000);
    QCOMPARE(process.state(), QProcess::Running);

    // Letting the motor run makes the conditions come true.
    board.withModel([](BoardModel &model) { model.setReg(Reg::V_MAX, 100000); });
    QVERIFY(process.waitForFinished(10000));
    // Success prints nothing to stderr.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(modelReg(board, Reg::X_ACTUAL), 300u);
}

// A condition that does not hold within the time-out ends with status 4, the values last read.
void TestCtlCommands::waitTimesOut()
{
    START_BOARD(board);
    board.withModel([](BoardModel &model) { model.setReg(Reg::X_TARGET, 300); }); // V_MAX 0: no move
    // A 0.3 s time-out, while the motor never moves.
    const CtlResult result = runCtl(board, {QStringLiteral("wait"), QStringLiteral("--until"), QStringLiteral("X_ACTUAL==X_TARGET"),
                                            QStringLiteral("--timeout"), QStringLiteral("0.3")});
    QCOMPARE(result.exitCode, 4);
    // The message names the condition, the time-out as given, and each register in the condition
    // with its last value.
    QCOMPARE(result.err, QStringLiteral("krv836ctl: X_ACTUAL==X_TARGET did not hold within 0.3 s; last read: X_ACTUAL = "
                                        "0, X_TARGET = 300\n"));
}

// set --wait-target returns when the ramp has reached its target, or with status 4 at the time-out.
void TestCtlCommands::setWaitsForTheTarget_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("position"); // X_ACTUAL when it returned; -1: any
    // 10000 steps at 20000 per second lie half a second away, and X_ACTUAL is on the target when
    // set returns.
    QTest::newRow("to a position, 500 ms away") << QStringList{"V_MAX=20000", "X_TARGET=10000"} << 0 << QString() << qint64(10000);
    // A velocity target has no fixed end position, so any X_ACTUAL is accepted.
    QTest::newRow("to a velocity") << QStringList{"MODE=2", "V_MAX=5000", "V_TARGET=5000"} << 0 << QString() << qint64(-1);
    // V_MAX is 0, so the target is never reached; --timeout 0.2 gives status 4 and the last STATUS
    // read.
    QTest::newRow("never there") << QStringList{"--timeout", "0.2", "X_TARGET=100"} << 4
                                 << "krv836ctl: STATUS:Target pos. reached did not hold within 0.2 s; last read: STATUS = "
                                    "Velocity is zero\n"
                                 << qint64(0);
}

void TestCtlCommands::setWaitsForTheTarget()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(qint64, position);
    START_BOARD(board);
    const CtlResult result = runCtl(board, QStringList{QStringLiteral("set"), QStringLiteral("--wait-target")} + args);
    // stderr is compared whole, and it is empty for the rows that reach their target.
    QCOMPARE(result.err, error);
    QCOMPARE(result.exitCode, exitCode);
    if (position >= 0)
        QCOMPARE(qint64(modelReg(board, Reg::X_ACTUAL)), position);
}

// Without --port the port comes from KRV836_PORT, else from a recognised board; where there is
// none, nothing is tried and the ports found are named.
void TestCtlCommands::portFromEnvironmentOrBoard_data()
{
    QTest::addColumn<QString>("environment"); // KRV836_PORT; <board> for the board's port
    QTest::addColumn<bool>("portOption");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // the start of stdout, or of stderr after "krv836ctl: "
    QTest::newRow("KRV836_PORT") << "<board>" << false << 0 << "KRV836 V1.05";
    // KRV836_PORT names a device that does not exist, but --port comes first and reaches the
    // board.
    QTest::newRow("--port before KRV836_PORT") << "/dev/krv836-none" << true << 0 << "KRV836 V1.05";
    // Without --port or KRV836_PORT the simulated board is not recognised: status 2, and nothing
    // is sent.
    QTest::newRow("neither, and no board recognised") << QString() << false << 2 << "no ";
}

void TestCtlCommands::portFromEnvironmentOrBoard()
{
    QFETCH(QString, environment);
    QFETCH(bool, portOption);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    START_BOARD(board);
    // An empty config folder, so no saved settings take part in port discovery.
    QTemporaryDir config; // no settings naming other board IDs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // Any KRV836_PORT in the test's own environment is removed first.
    env.remove(QStringLiteral("KRV836_PORT"));
    if (!environment.isEmpty())
        env.insert(QStringLiteral("KRV836_PORT"), QString(environment).replace(QStringLiteral("<board>"), board.devicePath()));
    QStringList args{QStringLiteral("version")};
    if (portOption)
        args = QStringList{QStringLiteral("--port"), board.devicePath()} + args;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(ctlProgram(), args);
    QVERIFY(process.waitForFinished(10000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    if (exitCode == 0) {
        QVERIFY2(out.startsWith(output), qPrintable(err));
        return;
    }
    QVERIFY2(err.startsWith(QStringLiteral("krv836ctl: ") + output), qPrintable(err));
    // The error ends with the hint on how to name the port.
    QVERIFY2(err.contains(QStringLiteral("; name the board's port with --port DEVICE or KRV836_PORT")), qPrintable(err));
    // No port was tried, so the board saw no request.
    QCOMPARE(board.framesServed(), 0u);
}

void TestCtlCommands::programVersion()
{
    QProcess process;
    // --version needs no board and no port.
    process.start(ctlProgram(), {QStringLiteral("--version")});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("krv836ctl %1\n").arg(QLatin1String(ProgramVersion)));
}

// Every command of the table is listed in the overview, and its words reach it: a group's help
// names it, and its own help is the row's.
void TestCtlCommands::everyCommandIsListedAndReachable_data()
{
    QTest::addColumn<QString>("name");
    // One row per command of the program's own table, so a new command is tested without new rows.
    for (const CtlCommand &command : CtlCommands())
        QTest::newRow(qPrintable(command.name)) << command.name;
}

void TestCtlCommands::everyCommandIsListedAndReachable()
{
    QFETCH(QString, name);
    // Runs without --port, since help does not contact a board.
    const auto run = [](const QStringList &args) {
        QProcess process;
        process.start(ctlProgram(), args);
        process.waitForFinished(10000);
        return CtlResult{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                         QString::fromUtf8(process.readAllStandardError())};
    };
    const std::vector<CtlCommand> &commands = CtlCommands();
    // The name comes from the same table, so find_if always finds it.
    const CtlCommand &command =
        *std::find_if(commands.begin(), commands.end(), [&name](const CtlCommand &c) { return c.name == name; });

    // The overview line must be two spaces, the command's overview text, at least one space and
    // its summary, on a line of its own.
    const QRegularExpression listed(QStringLiteral("^  %1 +%2$").arg(QRegularExpression::escape(command.overviewLine().trimmed()),
                                                                     QRegularExpression::escape(command.summary)),
                                    QRegularExpression::MultilineOption);
    const CtlResult overview = run({QStringLiteral("--help")});
    QVERIFY2(listed.match(overview.out).hasMatch(), qPrintable(overview.out));

    const QStringList words = name.split(QLatin1Char(' '));
    // A command of several words belongs to a group named by its first word, whose help is checked
    // first.
    if (words.size() > 1) {
        const CtlResult group = run({words.first(), QStringLiteral("--help")});
        QCOMPARE(group.exitCode, 0);
        const QStringList lines = group.out.split(QLatin1Char('\n'));
        // The group's help names the command's last word on its first line, and its third line
        // carries the group's own text.
        QVERIFY2(lines.first().contains(words.last()), qPrintable(group.out));
        QVERIFY2(lines.size() > 2 && !lines[2].isEmpty(), qPrintable(group.out)); // the group's text
    }
    const CtlResult help = run(words + QStringList{QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The command's help begins with the usage line and the description from the table.
    QVERIFY2(help.out.startsWith(QStringLiteral("Usage: krv836ctl %1\n%2\n").arg(command.usage, command.description)),
             qPrintable(help.out + help.err));
}

// JSON gives the registers in the order asked, as a script expects them.
void TestCtlCommands::jsonKeepsTheOrderAsked()
{
    START_BOARD(board);
    // An order that is neither alphabetical nor by address, so whether it is kept can be seen.
    const QStringList asked{QStringLiteral("X_TARGET"), QStringLiteral("V_MAX"), QStringLiteral("MODE"), QStringLiteral("A_MAX")};
    const CtlResult get = runCtl(board, QStringList{QStringLiteral("get"), QStringLiteral("--json")} + asked);
    QVERIFY2(get.exitCode == 0, qPrintable(get.err));
    QStringList names;
    for (const QJsonValue &value : QJsonDocument::fromJson(get.out.toUtf8()).array())
        names << value.toObject().value(QStringLiteral("name")).toString();
    QCOMPARE(names, asked);

    const CtlResult watch = runCtl(board, QStringList{QStringLiteral("watch"), QStringLiteral("--json"),
                                                      QStringLiteral("--count"), QStringLiteral("1")} + asked);
    QVERIFY2(watch.exitCode == 0, qPrintable(watch.err));
    QStringList keys;
    // Every "name": in the output is a key; the numeric values add none.
    for (const QRegularExpressionMatch &key : QRegularExpression(QStringLiteral("\"(\\w+)\":")).globalMatch(watch.out))
        keys << key.captured(1);
    // The watch line starts with time_ms and then gives the registers as asked.
    QCOMPARE(keys, QStringList{QStringLiteral("time_ms")} + asked);
}

void TestCtlCommands::ramTransferOutlastsLostReplies_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("dropEvery");
    // Every 50th reply is lost during a read of the whole RAM, and the transfer must still end
    // with status 0.
    QTest::newRow("read, every 50th reply lost") << false << 50;
    QTest::newRow("write, every 100th reply lost") << true << 100;
}

void TestCtlCommands::ramTransferOutlastsLostReplies()
{
    QFETCH(bool, write);
    QFETCH(int, dropEvery);
    START_BOARD(board);
    QTemporaryDir dir;
    QStringList args{QStringLiteral("ram"), write ? QStringLiteral("write") : QStringLiteral("read"), QStringLiteral("FILE")};
    const QString path = placeFile(dir, args, write ? rampRamFile() : QByteArray());
    board.dropEvery(dropEvery);
    const CtlResult result = runCtl(board, args);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // The board's RAM after the run is the reference in both directions.
    RamValues chip{};
    board.withModel([&chip](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            chip[size_t(entry)] = model.ram(entry);
    });
    // The file equals the chip: for a read the saved file, for a write the file that was sent.
    QVERIFY(ramFileValues(readAll(path)) == chip);
    if (write)
        QVERIFY(chip == ramFileValues(rampRamFile()));
}

void TestCtlCommands::ramTransferEndsWhenTheBoardFallsSilent()
{
    START_BOARD(board);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FILE"));
    QProcess process;
    process.start(ctlProgram(), {QStringLiteral("--port"), board.devicePath(), QStringLiteral("ram"), QStringLiteral("read"), path});
    // Past 1000 requests the read is well under way when the board stops.
    QTRY_VERIFY_WITH_TIMEOUT(board.framesServed() > 1000, 20000);
    board.stop();
    QVERIFY(process.waitForFinished(20000));
    // A board that stops answering ends the read with status 2.
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression failed(QStringLiteral("^krv836ctl: RAM read failed in entries (\\d+)\\.\\.(\\d+) of 8192: no reply "
                                                   "within 1000 ms on %1; %2 was not written\n$")
                                        .arg(QRegularExpression::escape(board.devicePath()), QRegularExpression::escape(path)));
    QVERIFY2(failed.match(err).hasMatch(), qPrintable(err));
    // The failed read leaves no file.
    QVERIFY(!QFile::exists(path));
}

void TestCtlCommands::writeThatActsIsSentOnce_data()
{
    QTest::addColumn<BoardModel::ReplyFilling>("filling");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("writes"); // of the register, as the board received them
    QTest::addColumn<QString>("error");
    // The message for a counter write whose reply came twice.
    const QString doubt = QStringLiteral("krv836ctl: X_ACTUAL: written once; its confirmation is in doubt\n");
    for (const auto &[name, filling] : {std::pair{"echoes nothing", BoardModel::NoEcho},
                                        std::pair{"fills nothing", BoardModel::Unfilled}}) {
        // X_ACTUAL acts on the board, so it is written once even when its confirmation is in
        // doubt, and the run ends with status 2.
        QTest::addRow("%s: counter, reply doubled", name) << filling << "X_ACTUAL=100" << 2 << 1 << doubt;
        // V_MAX only holds a value, so it may be written again: two writes and status 0.
        QTest::addRow("%s: holding register, written again", name) << filling << "V_MAX=100" << 0 << 2 << QString();
    }
}

void TestCtlCommands::writeThatActsIsSentOnce()
{
    QFETCH(BoardModel::ReplyFilling, filling);
    QFETCH(QString, assignment);
    QFETCH(int, exitCode);
    QFETCH(int, writes);
    QFETCH(QString, error);
    START_BOARD(board);
    board.withModel([filling](BoardModel &model) { model.setReplyFilling(filling); });
    // The first request of a run reads the chip version; the write's reply comes twice.
    board.faultsAfter(1);
    // The next reply is sent twice.
    board.duplicateNext(1);
    // Recording keeps every served request for takeServed.
    board.setRecording(true);
    const CtlResult result = runCtl(board, {QStringLiteral("set"), assignment});
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.err, error);
    // The assignment decides which register's write byte is counted.
    const uint8_t address = assignment.startsWith(QLatin1String("X_ACTUAL")) ? Reg::X_ACTUAL : Reg::V_MAX;
    int written = 0;
    for (const PtyBoardServer::Served &served : board.takeServed())
        written += served.request[TelegramIndex] == WriteAddressByte(address);
    // The count of write requests for that register, as the board received them.
    QCOMPARE(written, writes);
    // Either way the register ends at 100.
    QCOMPARE(modelReg(board, address), 100u);
}

void TestCtlCommands::strayBytesThenReplyInPieces_data()
{
    QTest::addColumn<bool>("unfilled");
    QTest::addColumn<QByteArray>("stray");
    for (const auto &[name, unfilled] : {std::pair{"board that fills its replies", false},
                                         std::pair{"board that fills nothing", true}}) {
        // Bytes that belong to no reply, tried on both kinds of board.
        QTest::addRow("%s: noise", name) << unfilled << QByteArray("\x55\x01\x40\x64\x01", 5);
        // A line held low a while reads as zero bytes: nine of them look like a reply of a
        // board that fills nothing, but for its first two bytes.
        QTest::addRow("%s: zero bytes", name) << unfilled << QByteArray(12, '\0');
    }
}

void TestCtlCommands::strayBytesThenReplyInPieces()
{
    QFETCH(QByteArray, stray);
    START_BOARD_OF_KIND(board);
    board.withModel([](BoardModel &model) {
        model.setReg(Reg::X_TARGET, 1234);
        model.setReg(Reg::X_ACTUAL, 1234); // standing on its target
        model.setReg(Reg::V_MAX, 5678);
    });
    // After the version read and X_ACTUAL's reply: stray bytes, then V_MAX's reply in two
    // pieces 60 ms apart.
    board.faultsAfter(2);
    // The stray bytes come just before the next reply, which is V_MAX's.
    board.strayBeforeNext(1, stray);
    // That reply arrives in two parts 60 ms apart, well within the 1000 ms reply time.
    board.splitNext(1, 60);
    const CtlResult result = runCtl(board, {QStringLiteral("get"), QStringLiteral("X_ACTUAL"), QStringLiteral("V_MAX")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // Both values are right: the stray bytes were passed over and the two parts joined.
    QCOMPARE(result.out, QStringLiteral("X_ACTUAL = 1234 (0x000004D2)\nV_MAX = 5678 (0x0000162E)\n"));
}
