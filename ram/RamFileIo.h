// RAM files on disk: loading one into the cell texts in chunks, refusing what is not a regular file.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Refuses a path that exists but is not a regular file (a FIFO would block the open, a device
// like /dev/zero never ends): throws std::runtime_error saying so. Symbolic links are followed.
void RequireRegularFile(const QString &path);

// How a load went: whether the whole file was read, and the pieces that were no number.
struct RamFileLoad {
    enum class End { Complete, ReadError, Cancelled };
    End end = End::Complete;
    std::optional<int> firstUnreadable; // the entry of the first piece that was no number
    int unreadableCount = 0;            // pieces that were no number, each set to "00"
};

// Told after every chunk how many bytes of the file have been read so far, and of how many;
// returning false cancels the load there.
using RamLoadProgress = std::function<bool(qint64 bytesRead, qint64 fileSize)>;

// Loads the RAM file at path into cells (entry order), reading it in chunks and stopping after
// the last row the grid takes. Throws std::runtime_error when it is not a regular file or cannot
// be opened (the system's text). After a read error or a cancel, cells hold what was read before
// it: a caller that must not show half a file loads into a copy.
RamFileLoad LoadRamFile(const QString &path, QStringList &cells, const RamLoadProgress &progress);

// The same without progress: false on a read error. firstUnreadable, when given, receives the
// entry of the first piece that was not a number (its cell reads "00"), or none.
bool LoadRamFile(const QString &path, QStringList &cells, std::optional<int> *firstUnreadable = nullptr);

// What the user is told about the pieces of a loaded file that were no number, naming the first
// by its line and item; empty when every piece was a number.
QString UnreadablePiecesText(const RamFileLoad &load);
