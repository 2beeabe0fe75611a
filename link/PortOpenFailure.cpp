#include "link/PortOpenFailure.h"

#include "link/PortNames.h"

#include <QFile>

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <sys/stat.h>
#endif

PortOpenReason ClassifyPortOpenFailure(QSerialPort::SerialPortError error, const QString &systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: // ENOENT, ENODEV
        return PortOpenReason::Gone;
    case QSerialPort::PermissionError:
        if (systemText == qt_error_string(EACCES) || systemText == qt_error_string(EPERM))
            return PortOpenReason::PermissionDenied;
        if (systemText == qt_error_string(EBUSY)
            || systemText == QSerialPort::tr("Permission error while locking the device"))
            return PortOpenReason::Busy;
        return PortOpenReason::Other;
    case QSerialPort::UnknownError:
        // A device node whose device has gone, as a USB adapter's node is for a moment after
        // it was pulled.
        return systemText == qt_error_string(ENXIO) ? PortOpenReason::Gone : PortOpenReason::Other;
    default:
        return PortOpenReason::Other;
    }
}

QString DeviceAccessGroup(const QString &device)
{
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0 || info.st_gid == 0)
        return {};
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    const group *owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString();
#else
    Q_UNUSED(device);
    return {};
#endif
}

QString CouldNotOpenPortText(const QString &device)
{
    return QStringLiteral("Could not open port \"%1\"!").arg(PortNameOfDevice(device));
}

QString PortOpenFailureText(const PortOpenFailure &failure)
{
    switch (failure.reason) {
    case PortOpenReason::PermissionDenied: {
        // Debian's group for serial devices, where the device's own group cannot open it.
        const QString group
            = failure.deviceGroup.isEmpty() ? QStringLiteral("dialout") : failure.deviceGroup;
        return QStringLiteral("Permission denied: install the program's udev rule (krv836-eval package) or add "
                              "your user to the group \"%1\" and log in again.")
            .arg(group);
    }
    case PortOpenReason::Busy:
        return QStringLiteral("The port is in use by another program.");
    case PortOpenReason::Gone:
        return QStringLiteral("The device is not there (unplugged?).");
    case PortOpenReason::Other:
        break;
    }
    return failure.systemText;
}
