#include "MemoryRegistry.h"
#include "Tests.h"

#include "link/PortDiscovery.h"
#include "link/SysfsRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const PortNaming kWindows{QStringLiteral("COM"), QStringLiteral("COM%1"), QStringLiteral("\\\\.\\")};
const QString kSerialMap = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
const QString kUsbser = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum");
const QString kEnum = QStringLiteral("SYSTEM\\CurrentControlSet\\Enum\\");
const QString kBoard = QStringLiteral("USB\\VID_1209&PID_8360\\5&2A1B");
const BoardIdentity kDefaultBoard = DefaultBoardIdentity();
const AccessCheck kAnyone = [](const QString &) { return true; };

void addPorts(MemoryRegistry &registry, const QStringList &ports)
{
    registry.set(kSerialMap, QString(), QString());
    for (int i = 0; i < ports.size(); ++i)
        registry.set(kSerialMap, QStringLiteral("\\Device\\Serial%1").arg(i), ports[i]);
}

void addBoard(MemoryRegistry &registry, const QString &index, const QString &path, const QString &description,
              const QString &port, bool parametersKey = true)
{
    registry.set(kUsbser, index, path);
    registry.set(kEnum + path, QStringLiteral("DeviceDesc"), description);
    if (parametersKey)
        registry.set(kEnum + path + QStringLiteral("\\Device Parameters"), QStringLiteral("PortName"), port);
    else
        registry.set(kEnum + path, QStringLiteral("PortName"), port);
}

} // namespace

void TestPortDiscovery::portMapSortedAndFiltered()
{
    MemoryRegistry registry;
    addPorts(registry, {QStringLiteral("COM2"), QStringLiteral("COM10"), QStringLiteral("com5"),
                        QStringLiteral("COM1"), QStringLiteral("LPT1")});
    MemoryProbe probe;
    QCOMPARE(DiscoverPorts(registry, probe, kWindows, kDefaultBoard, kAnyone),
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM10"), QStringLiteral("COM2")}));
    QVERIFY(probe.asked.isEmpty());
    // Ports added on the command line join before the sort.
    QCOMPARE(DiscoverPorts(registry, probe, kWindows, kDefaultBoard, kAnyone, {QStringLiteral("COM15 Eval-836 sim")}),
             (QStringList{"COM1", "COM10", "COM15 Eval-836 sim", "COM2"}));
}

void TestPortDiscovery::probingOnlyWithoutMap()
{
    MemoryRegistry noMap;
    MemoryProbe probe;
    probe.present = {QStringLiteral("\\\\.\\COM3")};
    probe.inUse = {QStringLiteral("\\\\.\\COM12")};
    QCOMPARE(DiscoverPorts(noMap, probe, kWindows, kDefaultBoard, kAnyone),
             (QStringList{QStringLiteral("COM12"), QStringLiteral("COM3")}));
    QCOMPARE(probe.asked.size(), 255);
    QCOMPARE(probe.asked.first(), QStringLiteral("\\\\.\\COM1"));
    QCOMPARE(probe.asked.last(), QStringLiteral("\\\\.\\COM255"));

    // A map whose entries all fail the filter is empty as well.
    MemoryRegistry lowerCase;
    addPorts(lowerCase, {QStringLiteral("com7")});
    probe.asked.clear();
    QCOMPARE(DiscoverPorts(lowerCase, probe, kWindows, kDefaultBoard, kAnyone).size(), 2);
    QCOMPARE(probe.asked.size(), 255);
}

void TestPortDiscovery::boardDevices_data()
{
    // board: under the build's identity (1209: 8360, 8361); configured: under 0403: 6001, 6015.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("board");
    QTest::addColumn<bool>("configured");
    QTest::newRow("first product") << "USB\\VID_1209&PID_8360\\1" << true << false;
    QTest::newRow("second product") << "USB\\VID_1209&PID_8361\\1" << true << false;
    QTest::newRow("lower case") << "usb\\vid_1209&pid_8361\\abc" << true << false;
    QTest::newRow("mixed case") << "USB\\Vid_1209&Pid_8360\\x" << true << false;
    QTest::newRow("vendor without product") << "USB\\VID_1209&PID_8362\\1" << false << false;
    QTest::newRow("other vendor") << "USB\\VID_0403&PID_8360\\1" << false << false;
    QTest::newRow("configured board") << "USB\\VID_0403&PID_6015\\A1" << false << true;
    QTest::newRow("configured product, build's vendor") << "USB\\VID_1209&PID_6001\\1" << false << false;
    QTest::newRow("configured hex letters") << "usb\\vid_0403&pid_6001\\1" << false << true;
    QTest::newRow("empty") << "" << false << false;
}

void TestPortDiscovery::boardDevices()
{
    QFETCH(QString, path);
    QFETCH(bool, board);
    QFETCH(bool, configured);
    QCOMPARE(IsBoardDevice(path, kDefaultBoard), board);
    QCOMPARE(IsBoardDevice(path, BoardIdentity{0x0403, {0x6001, 0x6015}}), configured);
}

void TestPortDiscovery::labels()
{
    MemoryRegistry registry;
    addPorts(registry, {QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM7")});
    addBoard(registry, QStringLiteral("0"), kBoard, QStringLiteral("KRV836 Eval-836 board"), QStringLiteral("com4"));
    // Without "Device Parameters" the port name is read from the instance key.
    addBoard(registry, QStringLiteral("1"), QStringLiteral("USB\\VID_1209&PID_8361\\9"),
             QStringLiteral("Eval-836 second"), QStringLiteral("COM7"), false);
    // Not the board: stays unlabelled.
    addBoard(registry, QStringLiteral("2"), QStringLiteral("USB\\VID_0403&PID_6001\\A"), QStringLiteral("FTDI"),
             QStringLiteral("COM3"));
    // The board on a port that is not listed adds nothing.
    addBoard(registry, QStringLiteral("3"), QStringLiteral("USB\\VID_1209&PID_8360\\Z"), QStringLiteral("Eval-836 gone"),
             QStringLiteral("COM9"));
    // An instance whose key is missing stays unlabelled; "Count" is not an instance.
    registry.set(kUsbser, QStringLiteral("4"), QStringLiteral("USB\\VID_1209&PID_8360\\missing"));
    registry.set(kUsbser, QStringLiteral("Count"), QStringLiteral("5"));

    MemoryProbe probe;
    const QStringList ports = DiscoverPorts(registry, probe, kWindows, kDefaultBoard, kAnyone);
    QCOMPARE(ports, (QStringList{"COM3", "com4 KRV836 Eval-836 board", "COM7 Eval-836 second"}));
    QCOMPARE(PreselectedPort(ports), 2);
}

void TestPortDiscovery::preselection_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("selected");
    QTest::newRow("empty") << QStringList{} << -1;
    QTest::newRow("no board") << QStringList{"COM1", "COM2"} << 0;
    QTest::newRow("last board wins") << QStringList{"COM1 Eval-836 a", "COM2", "COM3 Eval-836 b", "COM4"} << 2;
    QTest::newRow("case-sensitive") << QStringList{"COM1", "COM2 eval-836"} << 0;
}

void TestPortDiscovery::preselection()
{
    QFETCH(QStringList, ports);
    QFETCH(int, selected);
    QCOMPARE(PreselectedPort(ports), selected);
}

void TestPortDiscovery::sysfsTree()
{
    // A UART with a platform device, a USB board, a virtual console without a device.
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    const QDir root(sys.path());
    const auto write = [&root](const QString &file, const QByteArray &text) {
        root.mkpath(QFileInfo(root.filePath(file)).path());
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text + '\n');
    };
    const auto link = [&root](const QString &target, const QString &name) {
        root.mkpath(QFileInfo(root.filePath(name)).path());
        QVERIFY(QFile::link(root.filePath(target), root.filePath(name)));
    };
    root.mkpath(QStringLiteral("devices/platform/serial8250"));
    link(QStringLiteral("devices/platform/serial8250"), QStringLiteral("class/tty/ttyS0/device"));
    write(QStringLiteral("class/tty/ttyS0/type"), "4"); // a 16550A behind it
    write(QStringLiteral("devices/pci0/usb1/1-2/idVendor"), "1209");
    write(QStringLiteral("devices/pci0/usb1/1-2/idProduct"), "8360");
    write(QStringLiteral("devices/pci0/usb1/1-2/serial"), "KRV0042");
    write(QStringLiteral("devices/pci0/usb1/1-2/product"), "KRV836 Eval-836 board");
    root.mkpath(QStringLiteral("devices/pci0/usb1/1-2/1-2:1.0/tty/ttyACM0"));
    link(QStringLiteral("devices/pci0/usb1/1-2/1-2:1.0"), QStringLiteral("class/tty/ttyACM0/device"));
    root.mkpath(QStringLiteral("class/tty/tty1"));

    const SysfsRegistry registry(sys.path());
    MemoryProbe probe;
    const PortNaming ttyNaming{QStringLiteral("tty"), QStringLiteral("ttyS%1"), QStringLiteral("/dev/")};
    const QStringList ports = DiscoverPorts(registry, probe, ttyNaming, kDefaultBoard, kAnyone);
    QCOMPARE(ports, (QStringList{"ttyACM0 KRV836 Eval-836 board", "ttyS0"}));
    QCOMPARE(PreselectedPort(ports), 0);

    const auto instance = registry.localMachine()->open(
        QStringLiteral("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1209&PID_8360\\KRV0042"));
    QVERIFY(instance);
    QCOMPARE(instance->textValue(QStringLiteral("DeviceDesc")), QStringLiteral("KRV836 Eval-836 board"));
}
