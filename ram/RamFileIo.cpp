/*
 * Loads a RAM file from disk into the cell texts. The path is checked, then the file is read
 * unbuffered in fixed chunks that are fed to a RamFileReader. The reader's count of unreadable
 * pieces goes into the RamFileLoad result, which UnreadablePiecesText turns into a message. The
 * loop stops once the reader is done, at end of file, on a read error, or when the progress
 * callback cancels.
 */
#include "ram/RamFileIo.h"

#include "ram/RamFileReader.h"
#include "ram/RamTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

constexpr qsizetype ReadChunkSize = 64 * 1024;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

void RequireRegularFile(const QString &path)
{
    const QFileInfo info(path);
    // A path that does not exist is left to the open, which reports it in the system's words.
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("\"%1\" is not a regular file.").arg(QDir::toNativeSeparators(path)));
}

RamFileLoad LoadRamFile(const QString &path, QStringList &cells, const RamLoadProgress &progress)
{
    RequireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    const qint64 size = file.size();
    RamFileReader reader(cells);
    RamFileLoad load;
    // One buffer serves every chunk; it is left uninitialized because only the first count bytes
    // are ever handed on.
    QByteArray chunk(ReadChunkSize, Qt::Uninitialized);
    qint64 bytesRead = 0;
    while (!reader.done()) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count < 0) {
            load.end = RamFileLoad::End::ReadError;
            break;
        }
        // A count of 0 is end of file; a file shorter than 512 rows ends here, and finish below
        // fills the rows after it.
        if (count == 0)
            break;
        reader.read(QByteArrayView(chunk.constData(), count));
        bytesRead += count;
        if (progress && !progress(bytesRead, size)) {
            load.end = RamFileLoad::End::Cancelled;
            break;
        }
    }
    // finish runs only after a complete read. It would end the last line and read every row not
    // yet reached as an empty line, writing cells that a failed or cancelled load leaves as they
    // were.
    if (load.end == RamFileLoad::End::Complete)
        reader.finish();
    load.firstUnreadable = reader.firstUnreadable();
    load.unreadableCount = reader.unreadableCount();
    return load;
}

bool LoadRamFile(const QString &path, QStringList &cells, std::optional<int> *firstUnreadable)
{
    const RamFileLoad load = LoadRamFile(path, cells, RamLoadProgress());
    if (load.end != RamFileLoad::End::Complete)
        return false;
    if (firstUnreadable)
        *firstUnreadable = load.firstUnreadable;
    return true;
}

QString UnreadablePiecesText(const RamFileLoad &load)
{
    if (!load.firstUnreadable)
        return {};
    // A line of the file is a row of the grid, an item its column.
    const RamCell first = CellOfEntry(*load.firstUnreadable);
    if (load.unreadableCount == 1)
        return QStringLiteral("1 item of the file was empty or not a number and was set to 00: "
                              "line %1, item %2.")
            .arg(first.row)
            .arg(first.column);
    return QStringLiteral("%1 items of the file were empty or not numbers and were set to 00; "
                          "the first is line %2, item %3.")
        .arg(load.unreadableCount)
        .arg(first.row)
        .arg(first.column);
}
