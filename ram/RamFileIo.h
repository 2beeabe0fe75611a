// RAM files on disk: loading one into the cell texts in chunks, and saving bytes so that a
// failed save leaves the old file as it was and reports the system's own reason.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;

// Refuses a path that exists but is not a regular file (a FIFO would block the open, a device
// like /dev/zero never ends): throws std::runtime_error saying so. Symbolic links are followed.
void RequireRegularFile(const QString &path);

// Loads the RAM file at path into cells (entry order), reading it in chunks and stopping after
// the last row the grid takes. Throws std::runtime_error when it is not a regular file or cannot
// be opened (the system's text); returns false on a read error after opening, with cells holding
// what was read before it. firstUnreadable, when given, receives the entry of the first piece
// that was not a number (its cell reads "00"), or none.
bool LoadRamFile(const QString &path, QStringList &cells, std::optional<int> *firstUnreadable = nullptr);

// Writes data whole: what a device takes short is offered again, so that a full disk answers
// with its own error. Throws std::runtime_error with the device's error text.
void WriteWhole(QIODevice &device, const QByteArray &data);

using DeviceWriter = std::function<void(QIODevice &, const QByteArray &)>;

// Saves data as the file at path, written beside it and put in its place only when complete.
// Throws std::runtime_error with the system's text when the file cannot be created, written or
// put in place; the old file is then unchanged.
void SaveWholeFile(const QString &path, const QByteArray &data, const DeviceWriter &write = WriteWhole);
