#include "link/PortNames.h"

QString ExtractField(const QString &Text, const QString &Separator, int Index)
{
    QString rest = Text;
    QString result;
    for (int i = 0; i < Index; ++i) {
        qsizetype p = rest.indexOf(Separator);
        if (p < 0)
            p = rest.size();
        result = rest.left(p);
        rest = rest.mid(p + 1);
    }
    return result;
}

QString DeviceNameForPort(const QString &portName)
{
#if defined(Q_OS_WIN)
    return QStringLiteral("\\\\.\\") + portName;
#else
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
#endif
}

QString PortNameOfDevice(const QString &device)
{
    const QString windowsDevicePrefix = QStringLiteral("\\\\.\\");
    return device.startsWith(windowsDevicePrefix) ? device.mid(windowsDevicePrefix.size()) : device;
}

QString PortOfListedItem(const QString &item)
{
    return ExtractField(item, QStringLiteral(" "), 1);
}

QString DeviceOfListedPort(const QString &item)
{
    return DeviceNameForPort(PortOfListedItem(item));
}

QString SimulatorPortItem(const QString &devicePath)
{
    QString port = devicePath;
    return port.remove(QStringLiteral("/dev/")) + QStringLiteral(" Eval-836 board simulator");
}
