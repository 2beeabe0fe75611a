#include "link/PlatformPorts.h"

#include "link/PortDiscovery.h"

#if defined(Q_OS_WIN)
#include "link/WindowsRegistry.h"
#else
#include "link/SysfsRegistry.h"
#endif

QStringList DiscoverPlatformPorts(const QStringList &extraPorts)
{
#if defined(Q_OS_WIN)
    const WindowsRegistry registry;
    const WindowsDeviceProbe probe;
    // Windows grants serial ports to every user; a port another program holds shows in the probe.
    const AccessCheck mayOpen = [](const QString &) { return true; };
#else
    const SysfsRegistry registry;
    const PosixDeviceProbe probe;
    const AccessCheck mayOpen = PosixMayOpen;
#endif
    return DiscoverPorts(registry, probe, PlatformPortNaming(), BoardIdentityInForce(), mayOpen, extraPorts);
}
