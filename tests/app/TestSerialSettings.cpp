#include "Tests.h"

#include "app/Eval836Main.h"
#include "link/Comm32.h"
#include "sim/PtyBoardServer.h"

#include <QPushButton>
#include <QSerialPort>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// An open descriptor of the device; the terminal settings belong to the device, so every
// descriptor of it sees what the program's port set.
struct DeviceHandle {
    int fd;
    explicit DeviceHandle(const QString &path)
        : fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~DeviceHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DeviceHandle(const DeviceHandle &) = delete;
    DeviceHandle &operator=(const DeviceHandle &) = delete;
};

} // namespace

void TestSerialSettings::openSetsTheBoardsLine()
{
    PtyBoardServer board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    DeviceHandle device(board.devicePath());
    QVERIFY(device.fd >= 0);

    // Another program left the line slow, with two stop bits and with both kinds of flow control.
    termios line{};
    QCOMPARE(tcgetattr(device.fd, &line), 0);
    cfsetispeed(&line, B9600);
    cfsetospeed(&line, B9600);
    line.c_cflag |= CSTOPB | CRTSCTS;
    line.c_iflag |= IXON | IXOFF;
    QCOMPARE(tcsetattr(device.fd, TCSANOW, &line), 0);

    Comm32 port;
    const QStringList ports{board.devicePath() + QStringLiteral(" Eval-836 sim")};
    TFormEval836Main form(&port, nullptr, [ports] { return ports; });
    form.show();
    QTest::mouseClick(form.BtnOpen, Qt::LeftButton);
    QVERIFY(port.isOpen());

    QCOMPARE(tcgetattr(device.fd, &line), 0);
    QCOMPARE(cfgetospeed(&line), speed_t(B115200));
    QCOMPARE(cfgetispeed(&line), speed_t(B115200));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));

    // A pseudo-terminal always carries eight bits without parity and has no modem lines: these
    // are read from what the port holds.
    auto *serial = port.findChild<QSerialPort *>();
    QVERIFY(serial);
    QCOMPARE(serial->dataBits(), QSerialPort::Data8);
    QCOMPARE(serial->parity(), QSerialPort::NoParity);
    QVERIFY(port.dataTerminalReady());
    QVERIFY(port.requestToSend());
}
