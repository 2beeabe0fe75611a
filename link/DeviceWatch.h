// Tells when serial devices may have come or gone, so that the port list can be read again:
// on Linux from the device folder's changes (a USB serial adapter plugged in or out adds or
// removes its node there), elsewhere every two seconds. Changes that come in a burst are told
// once, after they settle.
#pragma once

#include <QObject>
#include <QTimer>

class QFileSystemWatcher;

class DeviceWatch : public QObject {
    Q_OBJECT
public:
    // folder: where device nodes appear ("/dev"); empty, or a folder that cannot be watched:
    // a change is told every pollMs instead.
    explicit DeviceWatch(const QString &folder, int pollMs = 2000, QObject *parent = nullptr);

signals:
    void devicesChanged();

private:
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_settle;
    QTimer m_poll;
};
