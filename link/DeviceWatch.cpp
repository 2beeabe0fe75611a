/*
 * Turns changes in a device folder, or a steady poll when no folder can be watched, into
 * devicesChanged. The folder's changes are debounced through a restartable single-shot timer.
 */
#include "link/DeviceWatch.h"

#include <QFileSystemWatcher>

namespace {
constexpr int SettleMs = 300; // udev renames and links a new node in several steps
} // namespace

DeviceWatch::DeviceWatch(const QString &folder, int pollMs, QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &DeviceWatch::devicesChanged);
    if (!folder.isEmpty()) {
        m_watcher = new QFileSystemWatcher(this);
        if (m_watcher->addPath(folder)) {
            // Each change restarts the timer, so a burst of changes less than 300 ms apart gives
            // one signal, 300 ms after the last change.
            connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
            return;
        }
    }
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &DeviceWatch::devicesChanged);
    m_poll.start();
}
