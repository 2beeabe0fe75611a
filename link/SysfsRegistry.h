// Port discovery's questions answered from Linux sysfs, in the registry's shape:
//   HARDWARE\DEVICEMAP\SERIALCOMM          one value per tty that has a device; data: its name
//   SYSTEM\CurrentControlSet\Services\usbser\Enum
//                                          values "0", "1", ...: the instance path
//                                          USB\VID_xxxx&PID_xxxx\<serial> of each USB serial tty
//   SYSTEM\CurrentControlSet\Enum\<instance path>
//                                          DeviceDesc: the USB product string;
//                                          subkey "Device Parameters", PortName: the tty name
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

// Opens /dev/<name> the way the serial port does, to see whether it exists and is free.
class PosixDeviceProbe : public DeviceProbe {
public:
    ProbeResult probe(const QString &device) const override;
};
