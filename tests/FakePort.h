// A serial port that exists only in memory: tests decide whether it opens and what arrives.
#pragma once

#include "link/BytePort.h"

class FakePort : public BytePort {
public:
    bool opens = true;
    bool opened = false;
    QString device;
    QByteArray written;
    QByteArray incoming;

    bool open(const QString &name) override
    {
        device = name;
        opened = opens;
        return opened;
    }
    bool isOpen() const override { return opened; }
    void close() override { opened = false; }
    qint64 write(const QByteArray &data) override
    {
        written += data;
        return data.size();
    }
    QByteArray read(qint64 maxCount) override
    {
        const QByteArray part = incoming.left(maxCount);
        incoming.remove(0, part.size());
        return part;
    }
    qint64 bytesWaiting() const override { return incoming.size(); }
    qint64 outputQueueCount() const override { return 0; }
};
