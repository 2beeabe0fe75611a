// Port discovery: the serial ports of the system, the evaluation board's ports labelled with
// their USB device description, sorted, with the board's port to preselect.
#pragma once

#include "link/BoardUsbIds.h"
#include "link/SystemRegistry.h"

#include <QList>
#include <array>
#include <cstdint>

// The evaluation board's USB identity: its vendor ID and the product IDs of its variants (the
// build's defaults are in link/BoardUsbIds.h).
inline constexpr uint16_t BoardVendorId = DefaultBoardVendorId;
inline constexpr auto BoardProductIds = DefaultBoardProductIds;

// True when a USB device instance path names the board: "VID_" + the vendor ID and "PID_" + one
// of the product IDs, as four upper-case hex digits, in any letter case in the path.
bool IsBoardDevice(const QString &Path);

// How the platform names serial ports.
struct PortNaming {
    QString portPrefix;    // the port names kept from the serial port map ("COM")
    QString probeFormat;   // the name probed for n = 1..255, "%1" standing for n ("COM%1")
    QString devicePrefix;  // what makes a port name a device name ("\\.\")
};
PortNaming PlatformPortNaming();

// The port list: the serial port map (or, when it is empty, the ports that answer the probe),
// together with extraPorts, sorted as text ignoring case, the board's ports labelled.
QStringList DiscoverPorts(const SystemRegistry &registry, const DeviceProbe &probe, const PortNaming &naming,
                          const QStringList &extraPorts = {});

// The item to select: the last one containing "Eval-836", else 0; -1 for an empty list.
int PreselectedPort(const QStringList &ports);
