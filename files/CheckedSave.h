// Files written whole: every write checked, so that a full disk answers with its own error, and
// a save that leaves the old file as it was when it cannot be completed.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Writes data whole: what a device takes short is offered again, so that a full disk answers
// with its own error. Throws std::runtime_error with the device's error text.
void WriteWhole(QIODevice &device, const QByteArray &data);

using DeviceWriter = std::function<void(QIODevice &, const QByteArray &)>;

// Saves data as the file at path, written beside it and put in its place only when complete.
// Throws std::runtime_error with the system's text when the file cannot be created, written or
// put in place; the old file is then unchanged.
void SaveWholeFile(const QString &path, const QByteArray &data, const DeviceWriter &write = WriteWhole);
