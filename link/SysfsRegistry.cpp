#include "link/SysfsRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString readAttribute(const QString &directory, const QString &name)
{
    QFile file(directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The USB device above a tty's device: the first directory upwards with USB ids.
QString usbDeviceOf(const QString &deviceLink, const QString &root)
{
    QString directory = QFileInfo(deviceLink).canonicalFilePath();
    while (!directory.isEmpty() && directory.startsWith(root) && directory != root) {
        if (QFileInfo::exists(directory + QStringLiteral("/idVendor"))
            && QFileInfo::exists(directory + QStringLiteral("/idProduct")))
            return directory;
        directory = QFileInfo(directory).path();
    }
    return {};
}

// "ttyS" and a number: the PC's legacy UART names, placeholders unless a UART is found.
bool isLegacyUartName(const QString &tty)
{
    const QString number = tty.mid(4);
    return tty.startsWith(QStringLiteral("ttyS")) && !number.isEmpty()
        && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

// The listing rule of the header: a device, and a UART type other than 0 where there is a type.
bool isSerialHardware(const QString &ttyClass, const QString &tty)
{
    const QString directory = ttyClass + QLatin1Char('/') + tty;
    if (!QFileInfo::exists(directory + QStringLiteral("/device")))
        return false; // virtual consoles and pseudo-terminals have no device
    if (!QFileInfo::exists(directory + QStringLiteral("/type")))
        return !isLegacyUartName(tty);
    bool isNumber = false;
    const int type = readAttribute(directory, QStringLiteral("type")).toInt(&isNumber);
    return isNumber && type != 0;
}

// A key of the answered tree: its values and its subkeys by name.
struct Node {
    QMap<QString, QString> values;
    QMap<QString, Node> children;
};

class NodeKey : public RegistryKey {
public:
    explicit NodeKey(const Node &node)
        : m_node(node)
    {
    }
    std::unique_ptr<RegistryKey> open(const QString &relativePath) const override
    {
        const Node *node = &m_node;
        for (const QString &name : relativePath.split(QLatin1Char('\\'))) {
            // Registry key names compare without regard to letter case.
            const Node *next = nullptr;
            for (auto it = node->children.begin(); it != node->children.end(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    next = &it.value();
            if (!next)
                return nullptr;
            node = next;
        }
        return std::make_unique<NodeKey>(*node);
    }
    QStringList valueNames() const override { return m_node.values.keys(); }
    QString textValue(const QString &name) const override { return m_node.values.value(name); }

private:
    Node m_node;
};

} // namespace

SysfsRegistry::SysfsRegistry(const QString &sysfsRoot)
{
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    const QDir ttyClass(sysfsRoot + QStringLiteral("/class/tty"));
    QMap<QString, int> instancesUsed;
    for (const QString &tty : ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!isSerialHardware(ttyClass.path(), tty))
            continue;
        m_ttys << tty;
        const QString deviceLink = ttyClass.filePath(tty) + QStringLiteral("/device");
        const QString usb = usbDeviceOf(deviceLink, root);
        if (usb.isEmpty())
            continue;
        QString serial = readAttribute(usb, QStringLiteral("serial"));
        if (serial.isEmpty())
            serial = QFileInfo(usb).fileName(); // the bus position stands in for a missing serial
        QString path = QStringLiteral("USB\\VID_%1&PID_%2\\%3")
                           .arg(readAttribute(usb, QStringLiteral("idVendor")).toUpper(),
                                readAttribute(usb, QStringLiteral("idProduct")).toUpper(), serial);
        // One device with several serial interfaces: one instance per interface.
        if (instancesUsed[path]++ > 0)
            path += QLatin1Char('&') + tty;
        m_usbPorts << UsbSerialPort{tty, path, readAttribute(usb, QStringLiteral("product"))};
    }
}

std::unique_ptr<RegistryKey> SysfsRegistry::localMachine() const
{
    Node root;
    Node &serialMap = root.children[QStringLiteral("HARDWARE")].children[QStringLiteral("DEVICEMAP")]
                          .children[QStringLiteral("SERIALCOMM")];
    for (const QString &tty : m_ttys)
        serialMap.values[QStringLiteral("/dev/") + tty] = tty;

    Node &system = root.children[QStringLiteral("SYSTEM")].children[QStringLiteral("CurrentControlSet")];
    Node &usbser = system.children[QStringLiteral("Services")].children[QStringLiteral("usbser")]
                       .children[QStringLiteral("Enum")];
    Node &devices = system.children[QStringLiteral("Enum")];
    for (int i = 0; i < m_usbPorts.size(); ++i) {
        const UsbSerialPort &port = m_usbPorts[i];
        usbser.values[QString::number(i)] = port.instancePath;
        Node *instance = &devices;
        for (const QString &name : port.instancePath.split(QLatin1Char('\\')))
            instance = &instance->children[name];
        instance->values[QStringLiteral("DeviceDesc")] = port.product;
        instance->children[QStringLiteral("Device Parameters")].values[QStringLiteral("PortName")] = port.tty;
    }
    usbser.values[QStringLiteral("Count")] = QString::number(m_usbPorts.size());
    return std::make_unique<NodeKey>(root);
}

PosixDeviceProbe::PosixDeviceProbe(const QString &sysfsRoot)
    : m_ttyClass(sysfsRoot + QStringLiteral("/class/tty"))
{
}

ProbeResult PosixDeviceProbe::probe(const QString &device) const
{
    if (!isSerialHardware(m_ttyClass, QFileInfo(device).fileName()))
        return ProbeResult::Failed;
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return ProbeResult::Opened;
    }
    return errno == EACCES || errno == EBUSY ? ProbeResult::AccessDenied : ProbeResult::Failed;
}

bool PosixMayOpen(const QString &device)
{
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
}
