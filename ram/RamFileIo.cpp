#include "ram/RamFileIo.h"

#include "ram/RamFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool LoadRamFile(const QString &path, QStringList &cells, std::optional<int> *firstUnreadable)
{
    RequireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    RamFileReader reader(cells);
    QByteArray chunk(ReadChunkSize, Qt::Uninitialized);
    while (!reader.done()) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count < 0)
            return false;
        if (count == 0)
            break;
        reader.read(QByteArrayView(chunk.constData(), count));
    }
    reader.finish();
    if (firstUnreadable)
        *firstUnreadable = reader.firstUnreadable();
    return true;
}

void WriteWhole(QIODevice &device, const QByteArray &data)
{
    // A file system short of space takes what fits without an error; only the next write of
    // the rest fails, with the reason.
    for (qsizetype written = 0; written < data.size();) {
        const qint64 count = device.write(data.constData() + written, data.size() - written);
        if (count <= 0)
            fail(device.errorString());
        written += count;
    }
}

void SaveWholeFile(const QString &path, const QByteArray &data, const DeviceWriter &write)
{
    QSaveFile file(path);
    // Unbuffered, so that every write reaches the file system while its failure can be seen.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    try {
        write(file, data);
    } catch (...) {
        // The writer took the error's text with it: closing the file clears it.
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        fail(file.errorString());
}
