#include "ShortWriteDevice.h"
#include "Tests.h"

#include "files/CheckedSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {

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
    const QByteArray data = QByteArray("0x7FF, ").repeated(8192);
    ShortWriteDevice device(perCall, 1 << 20);
    WriteWhole(device, data);
    QCOMPARE(device.taken, data);
}

void TestCheckedSave::fullDeviceReportsItsError()
{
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
        SaveWholeFile(path, QByteArray(58368, 'n'), [](QIODevice &file, const QByteArray &data) {
            ShortWriteDevice disk(8192, 20000, &file);
            WriteWhole(disk, data);
        });
    });
    QCOMPARE(error, qt_error_string(ENOSPC));
    QCOMPARE(contentsOf(path), QByteArray("old table"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.836"});

    SaveWholeFile(path, "new table");
    QCOMPARE(contentsOf(path), QByteArray("new table"));
}
