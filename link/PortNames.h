// Port names as the connection group lists them and device names as the serial port opens them.
#pragma once

#include <QString>

// The Index-th field of Text cut at Separator (1 = up to the first separator); empty when the
// text runs out first.
QString ExtractField(const QString &Text, const QString &Separator, int Index);

// The device to open for a listed port name: "\\.\COM3" on Windows; "/dev/ttyUSB0" for a tty
// name elsewhere, and a full path unchanged.
QString DeviceNameForPort(const QString &portName);

// The port as its user names it, for messages: "COM3" for the device "\\.\COM3" (Windows'
// prefix of a device name), any other device as it is.
QString PortNameOfDevice(const QString &device);

// The port name of an item of the port list: the text up to the first blank (a label may
// follow it).
QString PortOfListedItem(const QString &item);
// The device to open for an item of the port list: its port name as a device name.
QString DeviceOfListedPort(const QString &item);

// The port list's item for the board simulator served on devicePath: labelled "Eval-836", so
// that it is preselected among ports without a board.
QString SimulatorPortItem(const QString &devicePath);
