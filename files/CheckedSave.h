// Files written whole: every write checked, so that a full disk answers with its own error, and
// a save that leaves the old file as it was when it cannot be completed. What a save does follows
// what the path names, whoever runs the program: a regular file (or none yet) is written beside
// and put in place; a character device or a FIFO is written to directly and never replaced;
// anything else (a directory, a socket, a block device) is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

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

// Checks, before the data exists, that a save to path can go ahead: the file can be created
// where it is to go (its folder there and writable, an old file writable), or the device or FIFO
// may be written. Throws as SaveWholeFile would; creates and changes nothing. Whether a program
// reads a FIFO is known only when the data is written.
void CheckSaveTarget(const QString &path);
