#include "files/CheckedSave.h"

#include <QSaveFile>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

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
