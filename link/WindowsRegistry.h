// Port discovery's questions answered by the Windows registry below HKEY_LOCAL_MACHINE, and the
// device probe by CreateFileA. Built on Windows only.
#pragma once

#include "link/SystemRegistry.h"

class WindowsRegistry : public SystemRegistry {
public:
    std::unique_ptr<RegistryKey> localMachine() const override;
};

class WindowsDeviceProbe : public DeviceProbe {
public:
    ProbeResult probe(const QString &device) const override;
};
