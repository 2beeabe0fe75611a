// Port discovery's questions answered from Linux sysfs, in the registry's shape:
//   HARDWARE\DEVICEMAP\SERIALCOMM          one value per tty that has a device; data: its name
//   SYSTEM\CurrentControlSet\Services\usbser\Enum
//                                          values "0", "1", ...: the instance path
//                                          USB\VID_xxxx&PID_xxxx\<serial> of each USB serial tty
//   SYSTEM\CurrentControlSet\Enum\<instance path>
//                                          DeviceDesc: the USB product string;
//                                          subkey "Device Parameters", PortName: the tty name
// Only serial hardware is listed: a tty of /sys/class/tty with a device (which leaves out virtual
// consoles and pseudo-terminals) whose kernel-reported UART type, where the tty has one (the
// serial core's ports: ttyS, ttyAMA, ...), is not 0. Type 0 (PORT_UNKNOWN) is a port with no UART
// behind it, such as the ttyS placeholders every PC has; a ttyS without a readable type is taken
// for one. USB serial (ttyUSB) and ACM (ttyACM) ttys have no type and are listed.
// The sysfs root is a constructor argument, so tests can build a small tree of their own.
#pragma once

#include "link/SystemRegistry.h"

#include <QMap>

class SysfsRegistry : public SystemRegistry {
public:
    explicit SysfsRegistry(const QString &sysfsRoot = QStringLiteral("/sys"));
    std::unique_ptr<RegistryKey> localMachine() const override;

    struct UsbSerialPort {
        QString tty;
        QString instancePath;
        QString product;
    };

private:
    QStringList m_ttys;                  // ttys with a device, in name order
    QList<UsbSerialPort> m_usbPorts;     // those on a USB device
};

// Opens /dev/<name> the way the serial port does, to see whether it exists and is free. A tty
// that sysfs does not show as serial hardware (by the rule above) fails unopened, so that probing
// brings back no placeholder the port map left out.
class PosixDeviceProbe : public DeviceProbe {
public:
    explicit PosixDeviceProbe(const QString &sysfsRoot = QStringLiteral("/sys"));
    ProbeResult probe(const QString &device) const override;

private:
    QString m_ttyClass;
};

// Whether the current user may open device for reading and writing (access(), which opens
// nothing).
bool PosixMayOpen(const QString &device);
