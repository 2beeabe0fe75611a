// RAM files on disk: loading one into the cell texts in chunks, refusing what is not a regular file.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Refuses a path that exists but is not a regular file (a FIFO would block the open, a device
// like /dev/zero never ends): throws std::runtime_error saying so. Symbolic links are followed.
void RequireRegularFile(const QString &path);

// Loads the RAM file at path into cells (entry order), reading it in chunks and stopping after
// the last row the grid takes. Throws std::runtime_error when it is not a regular file or cannot
// be opened (the system's text); returns false on a read error after opening, with cells holding
// what was read before it. firstUnreadable, when given, receives the entry of the first piece
// that was not a number (its cell reads "00"), or none.
bool LoadRamFile(const QString &path, QStringList &cells, std::optional<int> *firstUnreadable = nullptr);
