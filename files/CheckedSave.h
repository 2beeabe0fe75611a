// Files written whole: every write checked, so that a full disk answers with its own error, and
// a save that leaves the old file as it was when it cannot be completed. What a save does follows
// what the path names, whoever runs the program: a regular file (or none yet) is written beside
// and put in place; a character device or a FIFO is written to directly and never replaced;
// anything else (a directory, a socket, a block device) is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

// Writes data whole: what a device takes short is offered again, so that a full disk answers
// with its own error. Throws std::runtime_error with the device's error text.
void WriteWhole(QIODevice &device, const QByteArray &data);

using DeviceWriter = std::function<void(QIODevice &, const QByteArray &)>;

// Saves data to path. A regular file, new or old (through a symbolic link: the file it points
// to), is written beside and put in its place only when complete. A character device or a FIFO
// is written to where it is; a FIFO that no program reads is refused at once, not waited on.
// Anything else is refused. Throws std::runtime_error with the system's text or the refusal; an
// old file is then unchanged.
void SaveWholeFile(const QString &path, const QByteArray &data, const DeviceWriter &write = WriteWhole);

// A save to path checked before the data exists, for work that takes a while to make it: what
// the save would refuse is refused now (throwing as SaveWholeFile does), so that no work is done
// for nothing. A regular file is checked as it is to be written (its folder there and writable,
// an old file writable) and nothing is created; a device or FIFO is opened now and held until the
// save, so that a FIFO that no program reads is refused at once, and the program that reads it
// then gets the data (closing it in between would tell that program the data had ended).
class SaveTarget {
public:
    explicit SaveTarget(const QString &path);
    ~SaveTarget();
    SaveTarget(SaveTarget &&) noexcept;

    // Saves data as SaveWholeFile does; once.
    void save(const QByteArray &data, const DeviceWriter &write = WriteWhole);

private:
    QString m_path;
    std::unique_ptr<QFile> m_device; // a device or FIFO, open for writing
};
