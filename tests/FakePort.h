// A serial port that exists only in memory: tests decide whether it opens, what it answers and
// when bytes arrive.
#pragma once

#include "link/BytePort.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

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
    // How many bytes of a write the port takes, -1 on failure; all of them when not set.
    std::optional<qint64> takes;
    qint64 write(const QByteArray &data) override
    {
        if (takes) {
            written += data.left(std::max<qint64>(*takes, 0));
            return std::min<qint64>(*takes, data.size());
        }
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
    // A queue that is not empty stays stuck: the wait ends after its time limit.
    int drainWaitMs = 0;
    bool waitForOutputDrained(int timeoutMs) override
    {
        if (outputQueue > 0)
            drainWaitMs += timeoutMs;
        return outputQueue == 0;
    }

    // Bytes from the board, with the notification the real port gives.
    void arrive(const QByteArray &bytes)
    {
        if (!opened)
            return;
        incoming += bytes;
        emit bytesReceived(incoming.size());
    }
};

// A 9-byte reply as the board sends it: a status, the request's address byte echoed, a data
// word and a checksum that fits.
inline QByteArray replyFrame(uint32_t word, uint8_t status = 100, uint8_t addressByte = 0)
{
    QByteArray r(9, '\0');
    r[0] = 1;
    r[1] = 64;
    r[2] = char(status);
    r[3] = char(addressByte);
    r[4] = char(word >> 24);
    r[5] = char(word >> 16);
    r[6] = char(word >> 8);
    r[7] = char(word);
    uint8_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum = uint8_t(sum + uint8_t(r[i]));
    r[8] = char(sum);
    return r;
}

// The reply to request (a command frame as written).
inline QByteArray replyTo(const QByteArray &request, uint32_t word, uint8_t status = 100)
{
    return replyFrame(word, status, uint8_t(request[3]));
}
