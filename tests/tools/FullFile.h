// A file on a disk that has room for so many bytes only: what fits is written, then every write
// fails with the system's text for a full disk, as a file system short of space does.
#pragma once

#include <QFile>
#include <algorithm>
#include <cerrno>

class FullFile : public QFile {
public:
    FullFile(const QString &path, qint64 room)
        : QFile(path)
        , m_room(room)
    {
        open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_written >= m_room) {
            setErrorString(qt_error_string(ENOSPC));
            return -1;
        }
        const qint64 count = QFile::writeData(data, std::min(size, m_room - m_written));
        m_written += std::max<qint64>(count, 0);
        return count;
    }

private:
    qint64 m_room;
    qint64 m_written = 0;
};
