// Port discovery: the serial ports of the system, the evaluation board's ports labelled with
// their USB device description, ports the user may not open marked, sorted, with the board's
// port to preselect.
#pragma once

#include "link/BoardIdentity.h"
#include "link/SystemRegistry.h"

#include <functional>

// True when a USB device instance path names the board: "VID_" + the vendor ID and "PID_" + one
// of the product IDs, as four upper-case hex digits, in any letter case in the path.
bool IsBoardDevice(const QString &Path, const BoardIdentity &board);
// The same with the identity in force (BoardIdentityInForce).
bool IsBoardDevice(const QString &Path);

// Whether the current user may open a device for reading and writing.
using AccessCheck = std::function<bool(const QString &device)>;

// How the platform names serial ports.
struct PortNaming {
    QString portPrefix;    // the port names kept from the serial port map ("COM")
    QString probeFormat;   // the name probed for n = 1..255, "%1" standing for n ("COM%1")
    QString devicePrefix;  // what makes a port name a device name ("\\.\")
};
PortNaming PlatformPortNaming();

// The port list: the serial port map (or, when it is empty, the ports that answer the probe),
// together with extraPorts, sorted as text ignoring case, the ports of the board (as identified
// by board) labelled, and every item whose device mayOpen refuses marked after its label:
// "ttyUSB0 Eval-836 board (no permission)". The port name stays the text before the first
// blank, and the board's item still contains "Eval-836".
QStringList DiscoverPorts(const SystemRegistry &registry, const DeviceProbe &probe, const PortNaming &naming,
                          const BoardIdentity &board, const AccessCheck &mayOpen,
                          const QStringList &extraPorts = {});

// Whether a port list's item is labelled as an evaluation board (it contains "Eval-836").
bool IsBoardItem(const QString &item);

// The item to select: the last board item, else 0; -1 for an empty list.
int PreselectedPort(const QStringList &ports);
