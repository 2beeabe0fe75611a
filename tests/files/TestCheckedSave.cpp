/*
 * Checks saving for table files. WriteWhole keeps writing until a device has taken everything, or
 * throws the device's error. SaveWholeFile keeps the old file and leaves no other file behind when
 * a save fails. Targets that are not regular files keep their kind: they are written where they
 * are or refused. Constructing SaveTarget does the checks before anything is written, and holds a
 * FIFO open until save(). Failures arrive as std::runtime_error, and errorOf turns them into text.
 */
#include "DeviceNode.h"
#include "ShortWriteDevice.h"
#include "Tests.h"

#include "files/CheckedSave.h"
#include "files/FileKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An empty result means success, so rows give QString() for a save that works. Exceptions other
// than std::runtime_error are not caught and end the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::runtime_error &error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestCheckedSave::shortWritesAreCompleted_data()
{
    QTest::addColumn<qint64>("perCall");
    QTest::newRow("a byte at a time") << qint64(1);
    QTest::newRow("a thousand at a time") << qint64(1000);
    QTest::newRow("all at once") << qint64(1 << 20);
}

void TestCheckedSave::shortWritesAreCompleted()
{
    QFETCH(qint64, perCall);
    // 7 bytes times 8192 gives 57344 bytes, far below the 1 MiB capacity, so only perCall limits
    // each write. At one byte a call, that is 57344 calls.
    const QByteArray data = QByteArray("0x7FF, ").repeated(8192);
    ShortWriteDevice device(perCall, 1 << 20);
    WriteWhole(device, data);
    QCOMPARE(device.taken, data);
}

void TestCheckedSave::fullDeviceReportsItsError()
{
    // 58368 bytes offered in calls of at most 4096 against a capacity of 10000. That gives 4096,
    // 4096 and 1808 bytes, and then the next write fails with ENOSPC.
    ShortWriteDevice device(4096, 10000);
    QCOMPARE(errorOf([&device] { WriteWhole(device, QByteArray(58368, 'x')); }), qt_error_string(ENOSPC));
    QCOMPARE(device.taken.size(), 10000);
}

void TestCheckedSave::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.836"));
    SaveWholeFile(path, "old table");
    QCOMPARE(contentsOf(path), QByteArray("old table"));

    // The new table goes to a disk that takes part of it and then is full.
    const QString error = errorOf([&path] {
        // This writer replaces the plain write step. It passes 8192, 8192 and 3616 bytes to the
        // real file, and then the capacity of 20000 is reached and the write fails.
        SaveWholeFile(path, QByteArray(58368, 'n'), [](QIODevice &file, const QByteArray &data) {
            ShortWriteDevice disk(8192, 20000, &file);
            WriteWhole(disk, data);
        });
    });
    QCOMPARE(error, qt_error_string(ENOSPC));
    QCOMPARE(contentsOf(path), QByteArray("old table"));
    // Hidden files are listed too, so no other file from the failed save remains beside the
    // target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.836"});

    // A save after a failed one still replaces the file.
    SaveWholeFile(path, "new table");
    QCOMPARE(contentsOf(path), QByteArray("new table"));
}

namespace {

// Saved is 24 bytes; the FIFO check below relies on that exact size.
const QByteArray Saved = "MODE = 0x0\nV_MAX = 1000\n";

bool isRoot()
{
    return ::geteuid() == 0;
}

// A socket bound at path; its descriptor, or -1.
int boundSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy cuts the path to fit sun_path. Binding creates the socket file at that path.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isSymLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

} // namespace

// Every kind of target other than a regular file is written to where it is or refused; none is
// ever replaced by a regular file.
void TestCheckedSave::targetKeepsItsKind_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error"); // empty: saved
    QTest::newRow("FIFO with a reader") << "fifo, read" << QString();
    QTest::newRow("FIFO without a reader") << "fifo" << "No program reads from this FIFO";
    QTest::newRow("null device") << "null" << QString();
    QTest::newRow("full device") << "full" << qt_error_string(ENOSPC);
    QTest::newRow("link to the null device") << "link to null" << QString();
    QTest::newRow("link to a regular file") << "link to file" << QString();
    QTest::newRow("directory") << "directory" << "Cannot save to a directory";
    QTest::newRow("socket") << "socket" << "Cannot save to a socket";
    QTest::newRow("block device") << "block" << "Cannot save to a block device";
}

void TestCheckedSave::targetKeepsItsKind()
{
    QFETCH(QString, target);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("target"));
    // The reader opens without blocking, so opening does not wait for a writer.
    int reader = -1;
    int socket = -1;
    if (target.startsWith(QLatin1String("fifo"))) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (target.endsWith(QLatin1String("read")))
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    } else if (target == QLatin1String("null") || target == QLatin1String("full")) {
        // CharacterDevice gives an empty path when it cannot make the node, which leads to the
        // skip below.
        path = CharacterDevice(dir, target == QLatin1String("null") ? DeviceNode::Null : DeviceNode::Full);
    } else if (target == QLatin1String("link to null")) {
        const QString device = CharacterDevice(dir, DeviceNode::Null);
        if (device.isEmpty() || !QFile::link(device, path))
            path.clear();
    } else if (target == QLatin1String("link to file")) {
        // The link target is relative, so it resolves to "file" in the same folder. That file is
        // created after the link and holds "old".
        QVERIFY(QFile::link(QStringLiteral("file"), path));
        SaveWholeFile(dir.filePath(QStringLiteral("file")), "old");
    } else if (target == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    } else if (target == QLatin1String("socket")) {
        socket = boundSocket(path);
        QVERIFY(socket >= 0);
    } else if (target == QLatin1String("block")) {
        if (!isRoot())
            QSKIP("a block device node of one's own needs root");
        // A device number of the range kept for local use, which no driver takes: a test that
        // went wrong writes to no disk.
        QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFBLK | 0600, makedev(240, 0)), 0);
    }
    // An empty path means no device node could be made, so the row is skipped rather than failed.
    if (path.isEmpty())
        QSKIP("device nodes cannot be made here");
    // Link-ness and kind are recorded before the save and compared after, so a target replaced by
    // a regular file is caught.
    const bool link = isSymLink(path);
    const FileKind kind = KindOfFile(path);

    QCOMPARE(errorOf([&path] { SaveWholeFile(path, Saved); }), error);
    QCOMPARE(KindOfFile(path), kind);
    QCOMPARE(isSymLink(path), link);
    if (reader >= 0) {
        // The buffer is one byte longer than Saved, so any extra data shows up as a size mismatch.
        QByteArray read(Saved.size() + 1, 0);
        QCOMPARE(qsizetype(::read(reader, read.data(), read.size())), Saved.size());
        QCOMPARE(read.first(Saved.size()), Saved);
        ::close(reader);
    }
    if (target == QLatin1String("link to file"))
        QCOMPARE(contentsOf(dir.filePath(QStringLiteral("file"))), Saved);
    if (socket >= 0)
        ::close(socket);
}

void TestCheckedSave::checkBeforeSaving_data()
{
    QTest::addColumn<QString>("name"); // in a temporary folder
    QTest::addColumn<QString>("error");
    QTest::newRow("a new file") << "table.836" << QString();
    QTest::newRow("an old file") << "old.836" << QString();
    QTest::newRow("a missing folder") << "missing/table.836" << qt_error_string(ENOENT);
    QTest::newRow("a directory") << "folder" << "Cannot save to a directory";
    QTest::newRow("a FIFO that no program reads") << "fifo" << "No program reads from this FIFO";
    QTest::newRow("a file that may not be written") << "read-only.836" << "Existing file PATH is not writable";
}

void TestCheckedSave::checkBeforeSaving()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Root may write a file that has only the owner-read bit, so that row cannot fail.
    if (name == QLatin1String("read-only.836") && isRoot())
        QSKIP("root may write any file");
    QTemporaryDir dir;
    QDir folder(dir.path());
    QVERIFY(folder.mkdir(QStringLiteral("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    for (const QString &old : {QStringLiteral("old.836"), QStringLiteral("read-only.836")})
        SaveWholeFile(dir.filePath(old), "old");
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("read-only.836")), QFileDevice::ReadOwner));
    // The entry list includes hidden and system entries, so any file a check creates, even a
    // temporary one, would show up in the comparison below.
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const QString path = dir.filePath(name);
    // Only the constructor runs here, so the checks alone must raise the error. PATH in the
    // expected text stands for the full path.
    QCOMPARE(errorOf([&path] { SaveTarget target(path); }), QString(error).replace(QStringLiteral("PATH"), path));
    // Even for a new file that passes, checking creates nothing in the folder.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    QCOMPARE(contentsOf(dir.filePath(QStringLiteral("old.836"))), QByteArray("old"));
}

void TestCheckedSave::fifoIsHeldFromCheckToSave()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The reader is opened without blocking first, so the FIFO counts as read when SaveTarget
    // checks it.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    SaveTarget target(dir.filePath(QStringLiteral("fifo")));
    // Between the check and the save the reader sees no end of the data, only none yet.
    char byte = 0;
    // A read that fails with EAGAIN rather than returning 0 shows that a writer holds the FIFO
    // open.
    QCOMPARE(::read(reader, &byte, 1), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
    target.save("table");
    char got[16] = {};
    // Exactly the 5 bytes of "table" arrive after save().
    QCOMPARE(::read(reader, got, sizeof got), ssize_t(5));
    QCOMPARE(QByteArray(got, 5), QByteArray("table"));
    ::close(reader);
}
