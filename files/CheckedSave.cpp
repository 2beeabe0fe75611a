#include "files/CheckedSave.h"

#include "files/FileKind.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The reason as a clause that the caller's message may go on from ("…; nothing sent"): Windows'
// texts of system errors end in a full stop, which is left out.
[[noreturn]] void fail(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    throw std::runtime_error(text.toStdString());
}

enum class SaveWay {
    Replace, // a regular file or none: written beside, put in place when complete
    InPlace, // a stream that a program or the system reads: replacing it would cut it off
    Refuse,
};

SaveWay saveWay(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular:
        return SaveWay::Replace;
    case FileKind::CharacterDevice:
    case FileKind::Fifo:
        return SaveWay::InPlace;
    case FileKind::Directory:
    case FileKind::BlockDevice:
    case FileKind::Socket:
    case FileKind::Other:
        break;
    }
    return SaveWay::Refuse;
}

[[noreturn]] void refuse(FileKind kind)
{
    fail(QStringLiteral("Cannot save to %1").arg(FileKindText(kind)));
}

#ifdef Q_OS_UNIX
// Holds SIGPIPE back while a FIFO is written, so that a reader that goes away ends the save with
// an error (EPIPE) rather than ending the program.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
        m_pendingBefore = pending();
    }
    ~PipeSignalHeld()
    {
        int taken = 0;
        if (!m_pendingBefore && pending())
            sigwait(&m_pipe, &taken); // the signal this save raised, taken so it is never delivered
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    bool pending() const
    {
        sigset_t set;
        sigpending(&set);
        return sigismember(&set, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_before;
    bool m_pendingBefore = false;
};
#endif

// A device or FIFO opened for writing where it is.
std::unique_ptr<QFile> openInPlace(const QString &path, FileKind kind)
{
    auto device = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Opened without waiting: a FIFO that no program reads would hold the open for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (kind == FileKind::Fifo && errno == ENXIO)
            fail(QStringLiteral("No program reads from this FIFO"));
        fail(qt_error_string(errno));
    }
    // The writes wait for a slow reader, as on any file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!device->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(device->errorString());
    }
#else
    Q_UNUSED(kind);
    device->setFileName(path);
    if (!device->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(device->errorString());
#endif
    return device;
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

SaveTarget::SaveTarget(const QString &path)
    : m_path(path)
{
    const FileKind kind = KindOfFile(path);
    switch (saveWay(kind)) {
    case SaveWay::Refuse:
        refuse(kind);
    case SaveWay::InPlace:
        m_device = openInPlace(path, kind);
        return;
    case SaveWay::Replace:
        break;
    }
    // A save begun and given up meets every check of the save itself (the folder, its
    // permissions, an old file that may not be written) and leaves nothing behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    file.cancelWriting();
}

SaveTarget::~SaveTarget() = default;
SaveTarget::SaveTarget(SaveTarget &&) noexcept = default;

void SaveTarget::save(const QByteArray &data, const DeviceWriter &write)
{
    if (m_device) {
#ifdef Q_OS_UNIX
        const PipeSignalHeld held;
#endif
        write(*m_device, data);
        m_device.reset();
        return;
    }
    QSaveFile file(m_path);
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

void SaveWholeFile(const QString &path, const QByteArray &data, const DeviceWriter &write)
{
    SaveTarget(path).save(data, write);
}
