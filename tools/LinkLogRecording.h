// A recording of the link log: every frame from its start until it is stopped, streamed to a
// CSV file in batches. The file begins with a header of comment lines (when the recording began,
// the port, the chip version, the program's version), then the log's CSV columns. Every write
// is checked: a write that fails (a full disk) throws with the system's reason, and the file is
// cut back to its last whole line, so what was recorded before stays readable.
#pragma once

#include "tools/LinkLogEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>

class QFileDevice;

struct RecordingHeader {
    QDateTime started;
    QString port;        // empty: no port open
    QString chipVersion; // as the status poll last read it; empty: not read yet
    QString programVersion;
};

// "# KRV836 link log recording", "# started: 2025-06-01T14:03:07+02:00", "# port: ttyUSB0",
// "# chip version: KRV836 V1.05", "# program: krv836-eval 1.05", then the CSV header line.
QByteArray RecordingHeaderText(const RecordingHeader &header);

class LinkLogRecording {
public:
    // Records into path: a regular file, made or emptied, or a character device written where it
    // is; anything else (a FIFO would hold the open until a program reads it) is refused. Throws
    // std::runtime_error with the refusal or the system's reason.
    LinkLogRecording(const QString &path, const RecordingHeader &header);
    // Records into file, open for writing, unbuffered; tests hand in one of their own.
    LinkLogRecording(std::unique_ptr<QFileDevice> file, const RecordingHeader &header);
    ~LinkLogRecording();
    LinkLogRecording(const LinkLogRecording &) = delete;
    LinkLogRecording &operator=(const LinkLogRecording &) = delete;

    // Writes a line per entry; throws as described above when that fails.
    void write(std::span<const LinkLogEntry> entries);

    const QString &path() const { return m_path; }
    uint64_t frames() const { return m_frames; }

private:
    void writeWhole(const QByteArray &data);

    std::unique_ptr<QFileDevice> m_file;
    QString m_path;
    qint64 m_whole = 0; // bytes of whole lines in the file
    uint64_t m_frames = 0;
};
