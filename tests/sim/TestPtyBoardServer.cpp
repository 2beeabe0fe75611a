/*
 * Checks PtyBoardServer, which answers frames on a pseudo-terminal from its board model: the test
 * opens the device path as a raw serial port and exchanges frames with it. init() starts a fresh
 * server and opens its device before each test, and cleanup() closes the port before deleting the
 * server. Tests cover framing, a reopened port, each injected fault, stray bytes, hang-up and
 * stop, pacing to the line rate, and request-interval statistics. The last tests start the
 * standalone simulator executable and read its stdout.
 */
#include "Tests.h"

#include "registers/RegisterMap.h"
#include "sim/PtyBoardServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <numeric>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The program's side of the line, opened the plain POSIX way.
class SlavePort {
public:
    // Non-blocking, so a read after poll never waits; a failed open leaves m_fd negative, which
    // init() checks.
    explicit SlavePort(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios settings{};
        if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0) {
            // Raw mode passes every byte through unchanged, with no echo, line editing or newline
            // translation, as binary frames need.
            cfmakeraw(&settings);
            tcsetattr(m_fd, TCSANOW, &settings);
        }
    }
    ~SlavePort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SlavePort(const SlavePort &) = delete;
    SlavePort &operator=(const SlavePort &) = delete;

    int fd() const { return m_fd; }
    // True only when a single write takes every byte.
    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // One read of whatever comes first; empty when nothing came within timeoutMs.
    QByteArray receiveChunk(int timeoutMs)
    {
        pollfd fd{m_fd, POLLIN, 0};
        // A timeout, an error or a wakeup without data, such as a hang-up, all give an empty
        // result.
        if (poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN))
            return {};
        char bytes[256];
        const ssize_t count = ::read(m_fd, bytes, sizeof bytes);
        return count > 0 ? QByteArray(bytes, count) : QByteArray();
    }
    // Reads until at least count bytes came or timeoutMs passed.
    QByteArray receive(int count, int timeoutMs = 2000)
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray bytes;
        // May return fewer bytes than count on timeout, or more when one read brings extra;
        // callers compare the whole result.
        while (bytes.size() < count && timer.elapsed() < timeoutMs) {
            const QByteArray chunk = receiveChunk(int(timeoutMs - timer.elapsed()));
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
        return bytes;
    }
    // True when not one byte arrives within ms.
    bool silentFor(int ms) { return receiveChunk(ms).isEmpty(); }

private:
    int m_fd;
};

namespace {

// The exact bytes a fresh board answers to the chip version read, as in
// TestBoardModel::replyFrames.
const QByteArray ChipVersionReply = QByteArray::fromHex("0140646000836105ee");

QByteArray request(uint8_t addressByte, uint32_t data = 0)
{
    const CommandFrame frame = MakeCommandFrame(MakePayload(addressByte, data));
    return QByteArray(reinterpret_cast<const char *>(frame.data()), FrameSize);
}

const QByteArray ChipVersionRequest = request(Reg::CHIP_VERSION);

// Sum of the payload bytes kept to 8 bits; in a well-formed reply the byte after the payload
// equals it.
uint8_t checksumOf(const QByteArray &reply)
{
    return uint8_t(std::accumulate(reply.begin(), reply.begin() + PayloadSize, 0u,
                                   [](unsigned sum, char byte) { return sum + uint8_t(byte); }));
}

} // namespace

void TestPtyBoardServer::init()
{
    m_server = new PtyBoardServer;
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_port = new SlavePort(m_server->devicePath());
    QVERIFY(m_port->fd() >= 0);
}

void TestPtyBoardServer::cleanup()
{
    // The port goes first, so the program's side hangs up before the server is deleted.
    delete m_port;
    m_port = nullptr;
    delete m_server;
    m_server = nullptr;
}

void TestPtyBoardServer::answersFrameSentInPieces()
{
    QVERIFY(m_port->send(ChipVersionRequest.left(4)));
    QVERIFY(m_port->silentFor(50));
    QVERIFY(m_port->send(ChipVersionRequest.mid(4)));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
    QVERIFY(m_port->silentFor(100));
    QTRY_COMPARE(m_server->framesServed(), 1u);
}

void TestPtyBoardServer::skipsBytesThatCannotStartAFrame_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("not a start byte") << QByteArray::fromHex("00ff7e40");
    QTest::newRow("a lone start byte") << QByteArray::fromHex("01");
    QTest::newRow("the start of a frame") << QByteArray::fromHex("01400060");
    QTest::newRow("a frame with a wrong checksum") << QByteArray::fromHex("014000600000000000");
}

void TestPtyBoardServer::skipsBytesThatCannotStartAFrame()
{
    QFETCH(QByteArray, garbage);
    // withModel hands the lambda the server's BoardModel; a distinct V_MAX value shows the reply
    // came from the real request.
    m_server->withModel([](BoardModel &board) { board.setReg(Reg::V_MAX, 0x11223344); });
    QVERIFY(m_port->send(garbage + request(Reg::V_MAX)));
    const QByteArray reply = m_port->receive(9);
    QCOMPARE(reply, QByteArray::fromHex("014064031122334452"));
    QVERIFY(m_port->silentFor(100));
    // Only the valid request counts as served.
    QTRY_COMPARE(m_server->framesServed(), 1u);
}

void TestPtyBoardServer::survivesThePortBeingClosedAndReopened()
{
    delete m_port;
    m_port = nullptr;
    // Gives a server that would trip over the program's side hanging up the time to do so.
    QTest::qWait(50);
    m_port = new SlavePort(m_server->devicePath());
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
}

void TestPtyBoardServer::dropNextLosesOnlyThoseReplies()
{
    m_server->dropNext(2);
    QVERIFY(m_port->send(request(WriteAddressByte(Reg::X_TARGET), 77)));
    QTRY_COMPARE(m_server->framesServed(), 1u);
    QVERIFY(m_port->silentFor(100));
    QVERIFY(m_port->send(ChipVersionRequest));
    QTRY_COMPARE(m_server->framesServed(), 2u);
    QVERIFY(m_port->silentFor(100));
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);

    // The board carried out the write whose reply was lost.
    uint32_t target = 0;
    m_server->withModel([&](BoardModel &board) { target = board.reg(Reg::X_TARGET); });
    QCOMPARE(target, 77u);
}

void TestPtyBoardServer::dropEveryNthReply()
{
    m_server->dropEvery(3);
    for (uint64_t frame = 1; frame <= 6; ++frame) {
        QVERIFY(m_port->send(ChipVersionRequest));
        if (frame % 3 == 0) {
            QTRY_COMPARE(m_server->framesServed(), frame);
            QVERIFY2(m_port->silentFor(100), qPrintable(QString::number(frame)));
        } else {
            QCOMPARE(m_port->receive(9), ChipVersionReply);
        }
    }
}

void TestPtyBoardServer::delayNextHoldsTheReply()
{
    m_server->delayNext(1, 300);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
    QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
}

void TestPtyBoardServer::badStatusNextKeepsChecksumRight()
{
    m_server->badStatusNext(1, 99);
    QVERIFY(m_port->send(ChipVersionRequest));
    const QByteArray bad = m_port->receive(9);
    QCOMPARE(bad.size(), 9);
    QCOMPARE(uint8_t(bad[ReplyStatusIndex]), 99);
    QCOMPARE(bad.mid(ReplyDataIndex, 4), ChipVersionReply.mid(ReplyDataIndex, 4));
    QCOMPARE(uint8_t(bad[PayloadSize]), checksumOf(bad));
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
}

void TestPtyBoardServer::splitNextArrivesInTwoParts()
{
    m_server->splitNext(1, 250);
    QVERIFY(m_port->send(ChipVersionRequest));
    const QByteArray first = m_port->receiveChunk(2000);
    QCOMPARE(first, ChipVersionReply.left(4));
    QCOMPARE(first + m_port->receive(5), ChipVersionReply);
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
}

void TestPtyBoardServer::duplicateNextSendsTheReplyTwice()
{
    m_server->duplicateNext(1);
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(18), ChipVersionReply + ChipVersionReply);
    QVERIFY(m_port->silentFor(100));
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
    QVERIFY(m_port->silentFor(100));
}

void TestPtyBoardServer::corruptedRepliesLookAsOnTheLine()
{
    // Noise changes a data byte after the board made the checksum.
    m_server->badChecksumNext(1);
    QVERIFY(m_port->send(ChipVersionRequest));
    const QByteArray noisy = m_port->receive(9);
    QCOMPARE(noisy.size(), 9);
    QVERIFY(noisy.mid(ReplyDataIndex, 4) != ChipVersionReply.mid(ReplyDataIndex, 4));
    QVERIFY(uint8_t(noisy[PayloadSize]) != checksumOf(noisy));

    // A reply to a request that was not made: another address byte, a checksum that fits.
    m_server->wrongAddressNext(1);
    QVERIFY(m_port->send(ChipVersionRequest));
    const QByteArray foreign = m_port->receive(9);
    QVERIFY(foreign[ReplyAddressIndex] != ChipVersionReply[ReplyAddressIndex]);
    QCOMPARE(uint8_t(foreign[PayloadSize]), checksumOf(foreign));

    // A doubled reply that comes later than the next request.
    m_server->duplicateNext(1, 150);
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
    // The copy is held 150 ms: nothing in the first 80 ms, then it arrives within receive's wait.
    QVERIFY(m_port->silentFor(80));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
}

void TestPtyBoardServer::randomFaultsAreRecordedAndRepeatable()
{
    constexpr int Requests = 16;
    const auto campaign = [this](uint32_t seed) {
        m_server->setRandomFaults(0.4, seed);
        m_server->setRecording(true);
        const uint64_t before = m_server->framesServed();
        for (int i = 0; i < Requests; ++i)
            m_port->send(request(Reg::V_MAX | WriteFlag, uint32_t(i)));
        QElapsedTimer timer;
        timer.start();
        while (m_server->framesServed() < before + Requests && timer.elapsed() < 20000)
            m_port->receiveChunk(50); // what the program's side gets is not the point here
        m_server->clearFaults();
        QList<int> faults;
        const std::vector<PtyBoardServer::Served> served = m_server->takeServed();
        for (const PtyBoardServer::Served &s : served)
            faults << int(s.fault);
        // The last served request's data word, 15 when all 16 were recorded, or 0 for an empty
        // record.
        return std::make_pair(faults, served.empty() ? 0u : FrameData(served.back().request.data()));
    };
    const auto [first, lastWritten] = campaign(7);
    QCOMPARE(first.size(), Requests);
    QCOMPARE(lastWritten, uint32_t(Requests - 1));
    // Some replies but not nearly all were faulted: the number of clean ones lies between 3 and
    // 13.
    QVERIFY(first.count(int(PtyBoardServer::Fault::None)) > 2);
    QVERIFY(first.count(int(PtyBoardServer::Fault::None)) < Requests - 2);
    QCOMPARE(campaign(7).first, first);
}

void TestPtyBoardServer::strayBytesArriveUnaskedAheadOfReplies()
{
    m_server->strayBytes(QByteArray::fromHex("aa5501"));
    QCOMPARE(m_port->receive(3), QByteArray::fromHex("aa5501"));
    m_server->strayBytes(QByteArray::fromHex("99"));
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(10), QByteArray::fromHex("99") + ChipVersionReply);
    QTRY_COMPARE(m_server->framesServed(), 1u);
}

void TestPtyBoardServer::hangUpMakesTheDeviceVanish()
{
    const QString path = m_server->devicePath();
    m_server->hangUp();
    pollfd fd{m_port->fd(), POLLIN, 0};
    QCOMPARE(poll(&fd, 1, 2000), 1);
    QVERIFY(fd.revents & POLLHUP);
    char byte;
    const ssize_t count = ::read(m_port->fd(), &byte, 1);
    QVERIFY2(count == 0 || (count < 0 && errno == EIO), qPrintable(QString::number(count)));
    QVERIFY(!QFile::exists(path));

    // Serving again opens a new device.
    QVERIFY(m_server->start());
    SlavePort port(m_server->devicePath());
    QVERIFY(port.send(ChipVersionRequest));
    QCOMPARE(port.receive(9), ChipVersionReply);
}

void TestPtyBoardServer::stopSilencesTheBoardButKeepsTheDevice()
{
    m_server->stop();
    QVERIFY(m_port->send(ChipVersionRequest));
    QVERIFY(m_port->silentFor(100));
    QVERIFY(QFile::exists(m_server->devicePath()));

    QVERIFY(m_server->start());
    QVERIFY(m_port->silentFor(100)); // what was sent meanwhile is not answered
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9), ChipVersionReply);
    QVERIFY(m_port->silentFor(100));
}

void TestPtyBoardServer::pacingHoldsExchangesToTheLineRate()
{
    // A 9-byte request and a 9-byte reply of 10 bits each at 115200 baud.
    constexpr qint64 ExchangeNs = 18 * 10 * 1000000000LL / 115200;
    constexpr int Exchanges = 100;
    m_server->setPaced(true);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Exchanges; ++i) {
        QVERIFY(m_port->send(ChipVersionRequest));
        QCOMPARE(m_port->receive(9), ChipVersionReply);
    }
    const qint64 elapsedNs = timer.nsecsElapsed();
    QVERIFY2(elapsedNs >= Exchanges * ExchangeNs, qPrintable(QString::number(elapsedNs)));
}

void TestPtyBoardServer::pacingSwitchedOnLaterStartsAtTheRequest()
{
    // Unpaced replies come far faster than the line could carry the requests; the line's clock
    // must not count that traffic against the first paced reply.
    constexpr qint64 ExchangeNs = 18 * 10 * 1000000000LL / 115200;
    constexpr int Unpaced = 3000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Unpaced; ++i) {
        QVERIFY(m_port->send(ChipVersionRequest));
        QCOMPARE(m_port->receive(9), ChipVersionReply);
    }
    // What a line clock that ran ahead would make the paced reply wait for.
    const qint64 aheadNs = Unpaced * ExchangeNs / 2 - timer.nsecsElapsed();

    m_server->setPaced(true);
    timer.restart();
    QVERIFY(m_port->send(ChipVersionRequest));
    QCOMPARE(m_port->receive(9, 10000), ChipVersionReply);
    const qint64 pacedNs = timer.nsecsElapsed();
    QVERIFY2(pacedNs >= ExchangeNs, qPrintable(QString::number(pacedNs)));
    // The paced reply takes at least one exchange time, but less than half that lead, or 200 ms
    // when the lead is smaller.
    QVERIFY2(pacedNs < std::max<qint64>(aheadNs / 2, 200000000),
             qPrintable(QStringLiteral("%1 ns, ahead %2 ns").arg(pacedNs).arg(aheadNs)));
}

void TestPtyBoardServer::summarizeIntervals_data()
{
    QTest::addColumn<QList<int>>("microseconds");
    QTest::addColumn<double>("medianMs");
    QTest::addColumn<double>("p99Ms");
    QTest::newRow("none") << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("one") << QList<int>{5000} << 5.0 << 5.0;
    QTest::newRow("even count, unsorted") << QList<int>{4000, 1000, 3000, 2000} << 2.5 << 4.0;
    QTest::newRow("odd count, unsorted") << QList<int>{900, 5000, 5100, 4900, 20000} << 5.0 << 20.0;
    QList<int> hundred; // 100 ms down to 1 ms: the 99th of 100 is the second largest
    QList<int> twoHundred;
    for (int i = 200; i >= 1; --i) {
        twoHundred << i * 1000;
        if (i <= 100)
            hundred << i * 1000;
    }
    QTest::newRow("100") << hundred << 50.5 << 99.0;
    QTest::newRow("200") << twoHundred << 100.5 << 198.0;
    // A hundred 5 ms values and one 900 ms outlier: the outlier sits at rank 101, past the p99
    // rank of 100.
    QTest::newRow("one outlier in 101") << (QList<int>(100, 5000) << 900000) << 5.0 << 5.0;
}

void TestPtyBoardServer::summarizeIntervals()
{
    QFETCH(QList<int>, microseconds);
    QFETCH(double, medianMs);
    QFETCH(double, p99Ms);
    std::vector<std::chrono::nanoseconds> intervals;
    // Microseconds become nanosecond durations; the summary is in milliseconds.
    for (int us : microseconds)
        intervals.push_back(std::chrono::microseconds(us));
    const RequestIntervals summary = SummarizeIntervals(intervals);
    QCOMPARE(summary.intervals, size_t(microseconds.size()));
    QCOMPARE(summary.medianMs, medianMs);
    QCOMPARE(summary.p99Ms, p99Ms);
}

namespace {

// Sends count requests, each after a pause and once the reply to the one before has come.
bool exchangeSpaced(SlavePort &port, int count, int pauseMs)
{
    for (int i = 0; i < count; ++i) {
        // Sleeping before each send puts at least pauseMs between requests, on top of the exchange
        // itself.
        QTest::qSleep(pauseMs);
        // False on a failed send or on any reply other than the chip version's.
        if (!port.send(ChipVersionRequest) || port.receive(9) != ChipVersionReply)
            return false;
    }
    return true;
}

} // namespace

void TestPtyBoardServer::intervalsAreKeptInABoundedRing()
{
    QVERIFY(exchangeSpaced(*m_port, 2, 0)); // before recording: not counted
    m_server->recordIntervals(4);
    QVERIFY(exchangeSpaced(*m_port, 10, 20));
    RequestIntervals stretch = m_server->takeIntervals();
    QCOMPARE(stretch.requests, 10u);
    QCOMPARE(stretch.intervals, size_t(4)); // the first request has none before it; the ring holds 4
    // The requests were sent 20 ms apart; seen with the scheduler's delays, but not in other units.
    QVERIFY2(stretch.medianMs > 10 && stretch.medianMs < 1000, qPrintable(QString::number(stretch.medianMs)));
    QVERIFY(stretch.p99Ms >= stretch.medianMs);

    // A new stretch: its first interval reaches back to the last request of the one before.
    QVERIFY(exchangeSpaced(*m_port, 1, 20));
    stretch = m_server->takeIntervals();
    QCOMPARE(stretch.requests, 1u);
    QCOMPARE(stretch.intervals, size_t(1));
    QVERIFY2(stretch.medianMs > 10, qPrintable(QString::number(stretch.medianMs)));

    // 0 turns recording off: later requests are neither counted nor timed.
    m_server->recordIntervals(0);
    QVERIFY(exchangeSpaced(*m_port, 3, 0));
    stretch = m_server->takeIntervals();
    QCOMPARE(stretch.requests, 0u);
    QCOMPARE(stretch.intervals, size_t(0));
}

namespace {

// krv836-boardsim as a process of its own, built beside the tests.
struct BoardSimTool {
    // The destructor ends this process, so no test leaves the tool running.
    QProcess process;

    // False when the executable is not beside the test binary or does not start within 5 s.
    bool start(const QStringList &arguments)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/krv836-boardsim");
        if (!QFile::exists(program))
            return false;
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    // The next line on its stdout; empty when none came within timeoutMs.
    QString line(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        // Waits in pieces until a whole line is buffered or time is up; any partial line is then
        // returned as it stands.
        while (!process.canReadLine() && timer.elapsed() < timeoutMs)
            process.waitForReadyRead(int(timeoutMs - timer.elapsed()));
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~BoardSimTool()
    {
        // Asks the process to end and kills it if it has not within 5 s.
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// A report line: request count, then median and p99 in ms, each with exactly three decimals.
const QRegularExpression IntervalLine(
    QStringLiteral("^requests (\\d+), interval median (\\d+\\.\\d{3}) ms, p99 (\\d+\\.\\d{3}) ms$"));

} // namespace

void TestPtyBoardServer::boardSimToolReportsIntervalsOnSignal()
{
    BoardSimTool tool;
    QVERIFY(tool.start({}));
    const QString device = tool.line();
    QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
    SlavePort port(device);
    QVERIFY(exchangeSpaced(port, 3, 15));

    QCOMPARE(::kill(pid_t(tool.process.processId()), SIGUSR1), 0);
    const QRegularExpressionMatch report = IntervalLine.match(tool.line());
    QVERIFY2(report.hasMatch(), qPrintable(report.captured()));
    QCOMPARE(report.captured(1), QStringLiteral("3"));
    // Requests 15 ms apart give a median above 5 ms.
    QVERIFY(report.captured(2).toDouble() > 5);
    QVERIFY(report.captured(3).toDouble() >= report.captured(2).toDouble());

    // The next report covers only what came after this one.
    QCOMPARE(::kill(pid_t(tool.process.processId()), SIGUSR1), 0);
    // An empty stretch has a line of its own form.
    QCOMPARE(tool.line(), QStringLiteral("requests 0, no intervals"));
    QCOMPARE(tool.process.state(), QProcess::Running);
}

void TestPtyBoardServer::boardSimToolReportsIntervalsPeriodically()
{
    BoardSimTool tool;
    QVERIFY(tool.start({QStringLiteral("--stats-every"), QStringLiteral("0.05")}));
    SlavePort port(tool.line());
    QVERIFY(exchangeSpaced(port, 2, 0));
    // The requests fall into one report or two, whichever way the period cuts them, and each
    // is counted once.
    uint64_t requests = 0;
    for (int report = 0; report < 100 && requests < 2; ++report) {
        const QString line = tool.line();
        QVERIFY2(line.startsWith(QStringLiteral("requests ")), qPrintable(line));
        // The second space-separated field is the count with its trailing comma.
        requests += line.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')).toULongLong();
    }
    QCOMPARE(requests, 2u);
    // The report after both requests is empty.
    QCOMPARE(tool.line(), QStringLiteral("requests 0, no intervals"));
}

void TestPtyBoardServer::boardSimToolRefusesABadPeriod_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("not a number") << QStringLiteral("often");
    QTest::newRow("nan") << QStringLiteral("nan");
}

void TestPtyBoardServer::boardSimToolRefusesABadPeriod()
{
    QFETCH(QString, seconds);
    BoardSimTool tool;
    QVERIFY(tool.start({QStringLiteral("--stats-every"), seconds}));
    QVERIFY(tool.process.waitForFinished(5000));
    QCOMPARE(tool.process.exitCode(), 2);
    QVERIFY(tool.process.readAllStandardError().contains("--stats-every"));
}

void TestPtyBoardServer::boardSimToolTellsItsVersion()
{
    BoardSimTool tool;
    QVERIFY(tool.start({QStringLiteral("--version")}));
    // The first stdout line is the tool's name followed by KRV836_VERSION.
    QCOMPARE(tool.line(), QStringLiteral("krv836-boardsim " KRV836_VERSION));
}

void TestPtyBoardServer::boardSimToolStartsWithFaults()
{
    BoardSimTool tool;
    QVERIFY(tool.start({QStringLiteral("--stop-left"), QStringLiteral("--stall")}));
    SlavePort port(tool.line());
    const auto exchange = [&port](uint8_t addressByte, uint32_t data = 0) {
        const QByteArray reply = port.send(request(addressByte, data)) ? port.receive(9) : QByteArray();
        ReplyFrame frame{};
        std::copy(reply.begin(), reply.end(), frame.begin());
        // A reply short of a full frame gives a fixed value none of the comparisons expect.
        return reply.size() == FrameSize ? ReplyData(frame) : 0xDEADBEEF;
    };
    QCOMPARE(exchange(Reg::SWITCH_STATUS), BoardModel::SwitchLeftActive);
    QCOMPARE(exchange(Reg::DRIVER_STATUS_FLAGS), BoardModel::DriverStall);
    // Stalled, the motor does not take up a move.
    exchange(WriteAddressByte(Reg::V_MAX), 100000);
    exchange(WriteAddressByte(Reg::X_TARGET), 1000);
    QTest::qWait(100);
    QCOMPARE(exchange(Reg::X_ACTUAL), 0u);
    QCOMPARE(exchange(Reg::V_ACTUAL), 0u);
}
