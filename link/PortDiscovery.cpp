/*
 * Builds the list of serial ports the user picks from, through registry and probe abstractions.
 * DiscoverPorts takes the ports named in the registry's serial map, or probes numbered names when
 * the map gives none. It then appends the caller's extra ports and sorts the list. Entries that
 * match the board's USB serial instances become "port description" labels, and entries the access
 * check refuses are marked. PreselectedPort picks an entry from the result.
 */
#include "link/PortDiscovery.h"

#include "link/PortNames.h"

#include <QCollator>
#include <algorithm>

namespace {

// Four upper-case hex digits, zero-padded: 0x4d2 gives "04D2", the form that follows VID_ and PID_
// in a device path.
QString hex4(uint16_t id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// Opens path one key at a time from the root; none as soon as a key is missing.
std::unique_ptr<RegistryKey> descend(const SystemRegistry &registry, const QStringList &path)
{
    // With an empty path the root is returned as it is. A key that fails to open leaves null,
    // which the next name catches or which is returned.
    std::unique_ptr<RegistryKey> key = registry.localMachine();
    for (const QString &name : path) {
        if (!key)
            return nullptr;
        key = key->open(name);
    }
    return key;
}

QStringList serialPortMap(const SystemRegistry &registry, const PortNaming &naming)
{
    QStringList ports;
    const auto map = descend(registry, {QStringLiteral("HARDWARE"), QStringLiteral("DEVICEMAP"),
                                        QStringLiteral("SERIALCOMM")});
    if (!map)
        return ports;
    for (const QString &name : map->valueNames()) {
        const QString port = map->textValue(name);
        if (port.left(3) == naming.portPrefix.left(3)) // case-sensitive, the first three characters
            ports << port;
    }
    return ports;
}

QStringList probedPorts(const DeviceProbe &probe, const PortNaming &naming)
{
    QStringList ports;
    // Tries COM1..COM255 or ttyS1..ttyS255 under the device prefix, e.g. /dev/ttyS7. The list
    // keeps the name without the prefix.
    for (int n = 1; n <= 255; ++n) {
        const QString port = naming.probeFormat.arg(n);
        if (probe.probe(naming.devicePrefix + port) != ProbeResult::Failed)
            ports << port; // access denied: the port exists, another program holds it
    }
    return ports;
}

// "port description" for each instance of the board's USB serial driver that can be labelled.
QStringList boardLabels(const SystemRegistry &registry, const BoardIdentity &board)
{
    QStringList labels;
    const auto instances = descend(registry, {QStringLiteral("SYSTEM"), QStringLiteral("CurrentControlSet"),
                                              QStringLiteral("Services"), QStringLiteral("usbser"),
                                              QStringLiteral("Enum")});
    if (!instances)
        return labels;
    for (const QString &name : instances->valueNames()) {
        // Only value names that parse as integers list driver instances; any other value is
        // skipped.
        bool isIndex = false;
        name.toInt(&isIndex);
        if (!isIndex)
            continue;
        const QString path = instances->textValue(name);
        if (!IsBoardDevice(path, board))
            continue;
        const auto instance = descend(registry, {QStringLiteral("SYSTEM"), QStringLiteral("CurrentControlSet"),
                                                 QStringLiteral("Enum"), path});
        if (!instance) {
            labels << path; // stays unlabelled and so matches no port
            continue;
        }
        const QString description = instance->textValue(QStringLiteral("DeviceDesc"));
        const auto parameters = instance->open(QStringLiteral("Device Parameters"));
        // PortName is read from Device Parameters when that subkey opens, otherwise from the
        // instance key itself.
        const QString port = (parameters ? *parameters : *instance).textValue(QStringLiteral("PortName"));
        labels << port + QLatin1Char(' ') + description;
    }
    return labels;
}

} // namespace

bool IsBoardDevice(const QString &Path, const BoardIdentity &board)
{
    QString upper = Path;
    // Upper-cases ASCII letters only, so "vid_04d2" matches "VID_04D2".
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    // Needs the vendor ID and any one of the product IDs; an empty productIds list matches no
    // device.
    if (!upper.contains(QStringLiteral("VID_") + hex4(board.vendorId)))
        return false;
    return std::any_of(board.productIds.begin(), board.productIds.end(),
                       [&upper](uint16_t id) { return upper.contains(QStringLiteral("PID_") + hex4(id)); });
}

bool IsBoardDevice(const QString &Path)
{
    return IsBoardDevice(Path, BoardIdentityInForce());
}

PortNaming PlatformPortNaming()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("COM"), QStringLiteral("COM%1"), QStringLiteral("\\\\.\\")};
#else
    // tty names stand where Windows has COM names; the legacy UART names are the ones to probe.
    return {QStringLiteral("tty"), QStringLiteral("ttyS%1"), QStringLiteral("/dev/")};
#endif
}

QStringList DiscoverPorts(const SystemRegistry &registry, const DeviceProbe &probe, const PortNaming &naming,
                          const BoardIdentity &board, const AccessCheck &mayOpen, const QStringList &extraPorts)
{
    QStringList ports = serialPortMap(registry, naming);
    if (ports.isEmpty())
        ports = probedPorts(probe, naming);
    ports << extraPorts;

    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode is not set, so "COM10" sorts before "COM2".
    std::stable_sort(ports.begin(), ports.end(),
                     [&order](const QString &a, const QString &b) { return order.compare(a, b) < 0; });

    // Only the first case-insensitive match is relabelled. A label whose port is not listed is
    // dropped, and a second label for the same port finds no match, since that entry already holds
    // the first label.
    for (const QString &label : boardLabels(registry, board)) {
        const QString port = PortOfListedItem(label);
        for (QString &entry : ports)
            if (entry.compare(port, Qt::CaseInsensitive) == 0) {
                entry = label;
                break;
            }
    }

    // Listed all the same: the user learns which port it is and why it will not open.
    for (QString &entry : ports)
        if (!mayOpen(DeviceOfListedPort(entry)))
            entry += QStringLiteral(" (no permission)");
    return ports;
}

bool IsBoardItem(const QString &item)
{
    return item.contains(QStringLiteral("Eval-836"));
}

int PreselectedPort(const QStringList &ports)
{
    // The last board item wins. With none, the first port is chosen, and -1 is returned only for
    // an empty list; board items at 0 and 2 give 2.
    int selected = ports.isEmpty() ? -1 : 0;
    for (int i = 0; i < ports.size(); ++i)
        if (IsBoardItem(ports[i]))
            selected = i;
    return selected;
}
