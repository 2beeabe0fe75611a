// A character device to save to in a test. Where the tests run as root, a node of one's own in
// the test's folder: a save that went wrong replaces that node, never the system's. Otherwise
// the system's node, which only root could replace. /dev/null (1, 3) takes anything, /dev/full
// (1, 7) takes nothing and says the device is full.
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

enum class DeviceNode { Null, Full };

// The node's path; empty where it cannot be made (a container without the right to).
inline QString CharacterDevice(const QTemporaryDir &dir, DeviceNode node)
{
    const QString name = node == DeviceNode::Null ? QStringLiteral("null") : QStringLiteral("full");
    if (::geteuid() != 0)
        return QStringLiteral("/dev/") + name;
    const QString path = dir.filePath(name);
    const dev_t number = makedev(1, node == DeviceNode::Null ? 3 : 7);
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, number) == 0 ? path : QString();
}
