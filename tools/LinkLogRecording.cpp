/*
 * Opens the recording's target, writes its header, then appends CSV lines batch by batch, every
 * write going through writeWhole. m_whole counts the bytes known to end on a whole line, so a
 * failed write can cut the file back to that point before the error reaches the caller. frames()
 * counts only entries whose lines were written.
 */
#include "tools/LinkLogRecording.h"

#include "files/CheckedSave.h"
#include "files/FileKind.h"
#include "tools/LinkLogText.h"

#include <QFile>
#include <stdexcept>

namespace {

std::unique_ptr<QFileDevice> openForRecording(const QString &path)
{
    // A missing or regular file is made or emptied, and a character device is written without
    // truncation. Any other kind is refused before anything is opened.
    const FileKind kind = KindOfFile(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (kind == FileKind::Missing || kind == FileKind::Regular)
        mode |= QIODevice::Truncate;
    else if (kind != FileKind::CharacterDevice)
        throw std::runtime_error(QStringLiteral("Cannot record to %1").arg(FileKindText(kind)).toStdString());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode))
        throw std::runtime_error(file->errorString().toStdString());
    return file;
}

QString orElse(const QString &text, const char *missing)
{
    return text.isEmpty() ? QString::fromLatin1(missing) : text;
}

} // namespace

QByteArray RecordingHeaderText(const RecordingHeader &header)
{
    QString text = QStringLiteral("# KRV836 link log recording\n");
    text += QStringLiteral("# started: %1\n").arg(header.started.toString(Qt::ISODate));
    text += QStringLiteral("# port: %1\n").arg(orElse(header.port, "none open"));
    text += QStringLiteral("# chip version: %1\n").arg(orElse(header.chipVersion, "not read yet"));
    text += QStringLiteral("# program: krv836-eval %1\n").arg(header.programVersion);
    return text.toUtf8() + LinkLogCsvHeader();
}

LinkLogRecording::LinkLogRecording(const QString &path, const RecordingHeader &header)
    : LinkLogRecording(openForRecording(path), header)
{
}

// m_path is read from m_file in the initializer list, which works because m_file is declared
// before m_path.
LinkLogRecording::LinkLogRecording(std::unique_ptr<QFileDevice> file, const RecordingHeader &header)
    : m_file(std::move(file))
    , m_path(m_file->fileName())
{
    writeWhole(RecordingHeaderText(header));
}

LinkLogRecording::~LinkLogRecording() = default;

void LinkLogRecording::write(std::span<const LinkLogEntry> entries)
{
    if (entries.empty())
        return;
    writeWhole(LinkLogCsvLines(entries));
    // Counted only after the write has returned, so a throw leaves frames() at the entries
    // actually recorded.
    m_frames += entries.size();
}

void LinkLogRecording::writeWhole(const QByteArray &data)
{
    try {
        WriteWhole(*m_file, data);
    } catch (const std::runtime_error &) {
        // A part of a line would end the file with a broken row. Where nothing was written (a
        // device), there is nothing to cut.
        m_file->resize(m_whole);
        throw;
    }
    m_whole += data.size();
}
