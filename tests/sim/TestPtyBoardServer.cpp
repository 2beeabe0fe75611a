#include "Tests.h"

#include "registers/RegisterMap.h"
#include "sim/PtyBoardServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <numeric>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The program's side of the line, opened the plain POSIX way.
class SlavePort {
public:
    explicit SlavePort(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios settings{};
        if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0) {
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
    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // One read of whatever comes first; empty when nothing came within timeoutMs.
    QByteArray receiveChunk(int timeoutMs)
    {
        pollfd fd{m_fd, POLLIN, 0};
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
        while (bytes.size() < count && timer.elapsed() < timeoutMs) {
            const QByteArray chunk = receiveChunk(int(timeoutMs - timer.elapsed()));
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
        return bytes;
    }
    bool silentFor(int ms) { return receiveChunk(ms).isEmpty(); }

private:
    int m_fd;
};

namespace {

const QByteArray ChipVersionReply = QByteArray::fromHex("0140646000836105ee");

QByteArray request(uint8_t addressByte, uint32_t data = 0)
{
    const CommandFrame frame = MakeCommandFrame(MakePayload(addressByte, data));
    return QByteArray(reinterpret_cast<const char *>(frame.data()), FrameSize);
}

const QByteArray ChipVersionRequest = request(Reg::CHIP_VERSION);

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
    m_server->withModel([](BoardModel &board) { board.setReg(Reg::V_MAX, 0x11223344); });
    QVERIFY(m_port->send(garbage + request(Reg::V_MAX)));
    const QByteArray reply = m_port->receive(9);
    QCOMPARE(reply, QByteArray::fromHex("014064031122334452"));
    QVERIFY(m_port->silentFor(100));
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
        return std::make_pair(faults, served.empty() ? 0u : FrameData(served.back().request.data()));
    };
    const auto [first, lastWritten] = campaign(7);
    QCOMPARE(first.size(), Requests);
    QCOMPARE(lastWritten, uint32_t(Requests - 1));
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
