// A serial port that exists only in memory: tests decide whether it opens, what it answers and
// when bytes arrive.
#pragma once

#include "link/BytePort.h"

#include <QTimer>
#include <functional>

class FakePort : public BytePort {
public:
    bool opens = true;
    bool opened = false;
    QString device;
    QByteArray written;
    QByteArray incoming;
    qint64 outputQueue = 0;
    // Called with each frame written; what it returns arrives a moment later, as from a board.
    std::function<QByteArray(const QByteArray &)> responder;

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
        if (responder) {
            const QByteArray reply = responder(data);
            if (!reply.isEmpty())
                QTimer::singleShot(0, this, [this, reply] { arrive(reply); });
        }
        return data.size();
    }
    QByteArray read(qint64 maxCount) override
    {
        const QByteArray part = incoming.left(maxCount);
        incoming.remove(0, part.size());
        return part;
    }
    qint64 bytesWaiting() const override { return incoming.size(); }
    qint64 outputQueueCount() const override { return outputQueue; }

    // Bytes from the board, with the notification the real port gives.
    void arrive(const QByteArray &bytes)
    {
        if (!opened)
            return;
        incoming += bytes;
        emit bytesReceived(incoming.size());
    }
};

// A 9-byte reply with a status and a data word.
inline QByteArray replyFrame(uint32_t word, uint8_t status = 100)
{
    QByteArray r(9, '\0');
    r[0] = 1;
    r[1] = 64;
    r[2] = char(status);
    r[4] = char(word >> 24);
    r[5] = char(word >> 16);
    r[6] = char(word >> 8);
    r[7] = char(word);
    return r;
}
