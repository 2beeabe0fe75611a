// A client of the board written the plain blocking Qt way, for the link comparison: QSerialPort
// at 115200 8N1 without flow control, and for every exchange write(), waitForBytesWritten(), then
// waitForReadyRead() until the 9-byte reply is in; no event loop runs. It reads the whole
// sine-wave RAM through RAM_ACCESS (8193 exchanges), on a board that echoes the entry's index or
// not, and prints the line of ClientRun.
//
//   krv836-bench-qt-blocking DEVICE
#include "ClientRun.h"

#include "link/Frames.h"
#include "ram/RamTable.h"
#include "ram/RamTransfer.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <algorithm>

namespace {

constexpr int ReplyLimitMs = 1000;

// How the board fills its replies, as they show it: a first reply with checksum and address byte
// 0 comes from a board that fills neither, and a reply carrying entry 1 with index 0 from one
// that echoes no RAM entry index. Every reply must then be filled alike.
struct Filling {
    bool framed = true;
    bool echoesIndex = true;
};

// Status 100, checksum and address byte as the board fills them and, after the first, the entry
// asked for by the request before in data bits 31..16 where the board echoes it (0 where not).
bool goodReply(const QByteArray &bytes, int n, Filling &filling)
{
    ReplyFrame reply{};
    std::copy_n(bytes.constData(), FrameSize, reinterpret_cast<char *>(reply.data()));
    const int entry = int(ReplyData(reply) >> 16);
    if (n == 0)
        filling.framed = reply[ReplyAddressIndex] != 0 || reply[PayloadSize] != 0;
    if (n == 2)
        filling.echoesIndex = entry == 1;
    const bool framed = filling.framed ? reply[ReplyAddressIndex] == RamReadAddressByte
                                             && reply[PayloadSize] == Checksum(reply.data(), PayloadSize)
                                       : reply[ReplyAddressIndex] == 0 && reply[PayloadSize] == 0;
    return ReplyStatus(reply) == ReplyStatusGood && framed
           && (n == 0 || entry == (filling.echoesIndex ? n - 1 : 0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
        return 2;
    }
    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(port.errorString()));
        return 1;
    }
    port.clear(); // bytes of an earlier session are no replies

    constexpr int Exchanges = RamEntries + 1;
    ClientRun run;
    run.start();
    int failed = 0;
    Filling filling;
    for (int n = 0; n < Exchanges; ++n) {
        const CommandFrame frame = MakeCommandFrame(RamReadPayload(std::min(n, RamEntries - 1)));
        port.write(reinterpret_cast<const char *>(frame.data()), FrameSize);
        bool inTime = port.waitForBytesWritten(ReplyLimitMs);
        while (inTime && port.bytesAvailable() < FrameSize)
            inTime = port.waitForReadyRead(ReplyLimitMs);
        if (!inTime) {
            failed = Exchanges - n; // the line is silent: the rest fails too
            break;
        }
        failed += !goodReply(port.read(FrameSize), n, filling);
    }
    return run.finish(Exchanges, failed);
}
