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
#else
    const SysfsRegistry registry;
    const PosixDeviceProbe probe;
#endif
    return DiscoverPorts(registry, probe, PlatformPortNaming(), extraPorts);
}
