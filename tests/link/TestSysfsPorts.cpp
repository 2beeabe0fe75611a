#include "MemoryRegistry.h"
#include "Tests.h"

#include "link/PortDiscovery.h"
#include "link/PortNames.h"
#include "link/SysfsRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const PortNaming kTtyNaming{QStringLiteral("tty"), QStringLiteral("ttyS%1"), QStringLiteral("/dev/")};
const AccessCheck kAnyone = [](const QString &) { return true; };

// A sysfs tree under a temporary directory, laid out as the kernel lays it out: class/tty/<tty>
// links to the tty's folder below its device (devices/<device>/tty/<tty>), whose "device" links
// back to that device; a serial-core tty has its UART type in a "type" file.
class FakeSysfs {
public:
    QString root() const { return m_dir.path(); }

    void file(const QString &path, const QByteArray &text)
    {
        QVERIFY(m_root.mkpath(QFileInfo(m_root.filePath(path)).path()));
        QFile f(m_root.filePath(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A USB device at devices/<path> with the attribute files the backend reads.
    void usbDevice(const QString &path, const QByteArray &vendor, const QByteArray &product,
                   const QByteArray &name, const QByteArray &serial)
    {
        file(QStringLiteral("devices/%1/idVendor").arg(path), vendor + '\n');
        file(QStringLiteral("devices/%1/idProduct").arg(path), product + '\n');
        file(QStringLiteral("devices/%1/product").arg(path), name + '\n');
        file(QStringLiteral("devices/%1/serial").arg(path), serial + '\n');
    }

    // A tty on devices/<device>; type: the UART type file's text, no file when null.
    void tty(const QString &name, const QString &device, const QByteArray &type = {})
    {
        const QString folder = QStringLiteral("devices/%1/tty/%2").arg(device, name);
        QVERIFY(m_root.mkpath(folder));
        QVERIFY(m_root.mkpath(QStringLiteral("class/tty")));
        QVERIFY(QFile::link(m_root.filePath(QStringLiteral("devices/") + device), m_root.filePath(folder + "/device")));
        QVERIFY(QFile::link(m_root.filePath(folder), m_root.filePath(QStringLiteral("class/tty/") + name)));
        if (!type.isNull())
            file(folder + QStringLiteral("/type"), type + '\n');
    }

    // A tty without a device, as virtual consoles are.
    void virtualTty(const QString &name) { QVERIFY(m_root.mkpath(QStringLiteral("class/tty/") + name)); }

private:
    QTemporaryDir m_dir;
    QDir m_root{m_dir.path()};
};

// A PC with an FTDI adapter, the board on ACM, one real 16550A among the placeholder ttyS,
// a platform UART with one configured and one placeholder port, and a virtual console.
void buildPc(FakeSysfs &sys)
{
    sys.usbDevice(QStringLiteral("pci0/usb1/1-1"), "0403", "6001", "FT232R USB UART", "A10K");
    sys.tty(QStringLiteral("ttyUSB0"), QStringLiteral("pci0/usb1/1-1/1-1:1.0/ttyUSB0"));
    sys.usbDevice(QStringLiteral("pci0/usb1/1-2"), "1209", "8361", "KRV836 Eval-836 board", "KRV0042");
    sys.tty(QStringLiteral("ttyACM0"), QStringLiteral("pci0/usb1/1-2/1-2:1.0"));
    sys.tty(QStringLiteral("ttyS0"), QStringLiteral("pnp0/00:01"), "4");
    sys.tty(QStringLiteral("ttyS1"), QStringLiteral("platform/serial8250"), "0");
    sys.tty(QStringLiteral("ttyS2"), QStringLiteral("platform/serial8250"));
    sys.tty(QStringLiteral("ttyS3"), QStringLiteral("platform/serial8250"), "");
    sys.tty(QStringLiteral("ttyAMA0"), QStringLiteral("platform/fe201000.serial"), "32");
    sys.tty(QStringLiteral("ttyAMA1"), QStringLiteral("platform/fe201400.serial"), "0");
    sys.virtualTty(QStringLiteral("tty1"));
}

} // namespace

void TestSysfsPorts::listsSerialHardwareByIdentity_data()
{
    QTest::addColumn<BoardIdentity>("board");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("selected");
    QTest::newRow("build's identity") << DefaultBoardIdentity()
                                      << QStringList{"ttyACM0 KRV836 Eval-836 board", "ttyAMA0", "ttyS0", "ttyUSB0"}
                                      << 0;
    QTest::newRow("adapter configured as the board")
        << BoardIdentity{0x0403, {0x6015, 0x6001}}
        << QStringList{"ttyACM0", "ttyAMA0", "ttyS0", "ttyUSB0 FT232R USB UART"} << 0;
}

void TestSysfsPorts::listsSerialHardwareByIdentity()
{
    QFETCH(BoardIdentity, board);
    QFETCH(QStringList, ports);
    QFETCH(int, selected);
    FakeSysfs sys;
    buildPc(sys);
    MemoryProbe probe;
    const QStringList listed = DiscoverPorts(SysfsRegistry(sys.root()), probe, kTtyNaming, board, kAnyone);
    QCOMPARE(listed, ports);
    QCOMPARE(PreselectedPort(listed), selected);
    QVERIFY(probe.asked.isEmpty());
}

void TestSysfsPorts::refusedPortsAreMarked()
{
    FakeSysfs sys;
    buildPc(sys);
    QStringList asked;
    const AccessCheck mayOpen = [&asked](const QString &device) {
        asked << device;
        return device != QStringLiteral("/dev/ttyACM0") && device != QStringLiteral("/dev/pts/7");
    };
    MemoryProbe probe;
    const QStringList ports = DiscoverPorts(SysfsRegistry(sys.root()), probe, kTtyNaming, DefaultBoardIdentity(),
                                            mayOpen, {SimulatorPortItem(QStringLiteral("/dev/pts/7"))});
    QCOMPARE(ports, (QStringList{"pts/7 Eval-836 board simulator (no permission)",
                                 "ttyACM0 KRV836 Eval-836 board (no permission)", "ttyAMA0", "ttyS0", "ttyUSB0"}));
    asked.sort();
    QCOMPARE(asked, (QStringList{"/dev/pts/7", "/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyUSB0"}));
    // The board stays preselected, and the item still names its device.
    QCOMPARE(PreselectedPort(ports), 1);
    QCOMPARE(DeviceOfListedPort(ports[1]), QStringLiteral("/dev/ttyACM0"));
}

void TestSysfsPorts::probingFindsNoPlaceholder()
{
    // Only placeholders: the port map is empty and discovery probes ttyS1..ttyS255; they must not
    // come back through the probe (a placeholder opens where its device node exists, as
    // /dev/ttyS0 does on most PCs).
    FakeSysfs sys;
    sys.tty(QStringLiteral("ttyS0"), QStringLiteral("platform/serial8250"), "0");
    sys.tty(QStringLiteral("ttyS1"), QStringLiteral("platform/serial8250"));
    sys.virtualTty(QStringLiteral("tty1"));
    const PosixDeviceProbe probe(sys.root());
    QCOMPARE(DiscoverPorts(SysfsRegistry(sys.root()), probe, kTtyNaming, DefaultBoardIdentity(), kAnyone),
             QStringList());
    QCOMPARE(probe.probe(QStringLiteral("/dev/ttyS0")), ProbeResult::Failed);
    QCOMPARE(probe.probe(QStringLiteral("/dev/ttyS1")), ProbeResult::Failed);
}

void TestSysfsPorts::posixAccessCheck()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile device(dir.filePath(QStringLiteral("ttyFAKE0")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(PosixMayOpen(device.fileName()));
    QVERIFY(!PosixMayOpen(dir.filePath(QStringLiteral("ttyGONE0"))));
}
