// A device that takes fewer bytes than offered, as a file system short of space does: at most
// perCall bytes a write, and once capacity bytes are in, every write fails with the system's text
// for a full disk. What it takes is kept, and passed on to a target device when one is given.
#pragma once

#include <QIODevice>
#include <cerrno>

class ShortWriteDevice : public QIODevice {
public:
    ShortWriteDevice(qint64 perCall, qint64 capacity, QIODevice *target = nullptr)
        : m_perCall(perCall)
        , m_capacity(capacity)
        , m_target(target)
    {
        open(QIODevice::WriteOnly);
    }

    QByteArray taken;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (taken.size() >= m_capacity) {
            setErrorString(qt_error_string(ENOSPC));
            return -1;
        }
        const qint64 count = qMin(qMin(size, m_perCall), m_capacity - taken.size());
        if (m_target && m_target->write(data, count) != count)
            return -1;
        taken.append(data, count);
        return count;
    }

private:
    qint64 m_perCall;
    qint64 m_capacity;
    QIODevice *m_target;
};
