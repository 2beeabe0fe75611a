// Why the board's serial port would not open, in words a user can act on: the serial port's
// report of a failed open sorted into the reasons that have a fix of their own, and the texts
// the window and krv836ctl show for them.
#pragma once

#include <QSerialPort>
#include <QString>

enum class PortOpenReason {
    PermissionDenied, // the user may not open the device
    Busy,             // another program holds the port
    Gone,             // no such device, or it vanished
    Other,            // anything else; the system's words say what
};

struct PortOpenFailure {
    PortOpenReason reason = PortOpenReason::Other;
    // What the serial port reported, in the system's words.
    QString systemText;
    // The group whose members may open the device, where the device names one; else empty.
    QString deviceGroup;
};

// Sorts what QSerialPort reported when open() failed. On Linux it says PermissionError for
// three things: the device's permissions refuse the user (EACCES, EPERM); another QSerialPort,
// in any process, holds the port's lock file under /var/lock (its own text, "Permission error
// while locking the device"); a descriptor held with TIOCEXCL refuses every other opener but
// root (EBUSY). Only the text tells them apart; it comes from qt_error_string in this program's
// locale, so it is compared with that function's texts for those errors.
PortOpenReason ClassifyPortOpenFailure(QSerialPort::SerialPortError error, const QString &systemText);

// The group named by the device's group id when that group may read and write the device, and
// it is not root's; empty otherwise, or where the system has no such thing.
QString DeviceAccessGroup(const QString &device);

// The first line of the message: "Could not open port "<device>"!".
QString CouldNotOpenPortText(const QString &device);

// One line: the reason, and the fix where there is one.
QString PortOpenFailureText(const PortOpenFailure &failure);
