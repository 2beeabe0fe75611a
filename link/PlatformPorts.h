// Port discovery on the platform the program runs on.
#pragma once

#include <QStringList>

// The system's serial ports with extraPorts, as the connection group lists them.
QStringList DiscoverPlatformPorts(const QStringList &extraPorts);
