#include "ram/RamFileIo.h"

#include "ram/RamFileReader.h"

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
