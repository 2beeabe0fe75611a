// The serial port as the board link sees it: open a named device, exchange bytes, and be told
// when bytes arrive. The link and the main window depend on this interface only, so tests can
// hand in a port of their own.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class BytePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens device for reading and writing; closes any port that was open before.
    virtual bool open(const QString &device) = 0;
    virtual bool isOpen() const = 0;
    // Does nothing when no port is open.
    virtual void close() = 0;

    // Queues data for sending without waiting; returns the count accepted, -1 on failure.
    virtual qint64 write(const QByteArray &data) = 0;
    // Bytes already received, at most maxCount.
    virtual QByteArray read(qint64 maxCount) = 0;
    virtual qint64 bytesWaiting() const = 0;
    // Blocks, without spinning, until nothing waits to go out or timeoutMs have passed; true
    // when the queue is empty.
    virtual bool waitForOutputDrained(int timeoutMs) = 0;

signals:
    // Bytes have arrived; count is the number waiting now.
    void bytesReceived(qint64 count);
    // The device stopped working (unplugged, hung up); raised once, after the current event.
    void deviceLost();
};
