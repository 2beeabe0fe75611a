// The questions port discovery asks of the system, in the shape of the Windows registry below
// HKEY_LOCAL_MACHINE (keys opened by relative path, value names, text values), and a probe that
// tries to open a serial device. Each platform answers them its own way.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // The subkey at a relative path ("A\B\C" opens three levels at once), or none.
    virtual std::unique_ptr<RegistryKey> open(const QString &relativePath) const = 0;
    virtual QStringList valueNames() const = 0;
    // A missing value reads as the empty text.
    virtual QString textValue(const QString &name) const = 0;
};

class SystemRegistry {
public:
    virtual ~SystemRegistry() = default;
    // The local-machine root, opened for reading; none when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> localMachine() const = 0;
};

enum class ProbeResult {
    Opened,       // the device exists and could be opened
    AccessDenied, // the device exists but another program holds it
    Failed,       // no such device, or another failure
};

class DeviceProbe {
public:
    virtual ~DeviceProbe() = default;
    virtual ProbeResult probe(const QString &device) const = 0;
};
