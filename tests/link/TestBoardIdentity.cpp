/*
 * Tests how the board's USB identity, one vendor id and a list of product ids, is read from an INI
 * settings file. Each case writes the file's text into a temporary folder, reads it through
 * QSettings with ReadBoardIdentity, and compares the result with the expected values or with
 * DefaultBoardIdentity where a value is absent or rejected. The tests also check that reading
 * never creates or rewrites the file, and that a list value and a comma text read back alike. A
 * last case points the user-scope store at a temporary folder, so that BoardIdentityInForce and
 * IsBoardDevice can be checked against a known file.
 */
#include "Tests.h"

#include "link/BoardIdentity.h"
#include "link/PortDiscovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the whole file; a file that cannot be opened gives an empty array, so a path with no file
// compares equal to an expected empty QByteArray.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Per the rows, a vendor id is taken only as exactly four hex digits in either case. "0x0403" has
// six characters, and "0x43" has four but 'x' is not a hex digit, so both fall back. A rejected
// vendor leaves valid products in use. One bad product, such as the five digits of 60015, or a
// trailing comma sends the whole product list back to the default, while a valid vendor is kept.
void TestBoardIdentity::readsTheSetting_data()
{
    // file: the settings file's text, none when null; vendor -1 and no products: the build's
    // default is expected.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QList<uint16_t>>("products");
    const QList<uint16_t> byDefault;
    // A null array means no file is written at all, as opposed to an empty one.
    QTest::newRow("no file") << QByteArray() << -1 << byDefault;
    QTest::newRow("no board group") << QByteArray("[ports]\nlast=ttyUSB0\n") << -1 << byDefault;
    QTest::newRow("both") << QByteArray("[board]\nusbVendorId=0403\nusbProductIds=6001,6015\n") << 0x0403
                          << QList<uint16_t>{0x6001, 0x6015};
    QTest::newRow("one product, hex letters") << QByteArray("[board]\nusbVendorId=abCD\nusbProductIds=6f01\n") << 0xABCD
                                              << QList<uint16_t>{0x6F01};
    QTest::newRow("quoted list with blanks") << QByteArray("[board]\nusbProductIds=\" 6001 , 6015\"\n") << -1
                                             << QList<uint16_t>{0x6001, 0x6015};
    QTest::newRow("vendor not hex, products kept") << QByteArray("[board]\nusbVendorId=04G3\nusbProductIds=6001\n")
                                                   << -1 << QList<uint16_t>{0x6001};
    QTest::newRow("vendor with 0x") << QByteArray("[board]\nusbVendorId=0x0403\n") << -1 << byDefault;
    QTest::newRow("0x in four characters") << QByteArray("[board]\nusbVendorId=0x43\n") << -1 << byDefault;
    QTest::newRow("vendor of three digits") << QByteArray("[board]\nusbVendorId=403\n") << -1 << byDefault;
    QTest::newRow("vendor of five digits") << QByteArray("[board]\nusbVendorId=04030\n") << -1 << byDefault;
    QTest::newRow("vendor negative") << QByteArray("[board]\nusbVendorId=-403\n") << -1 << byDefault;
    QTest::newRow("one bad product spoils the list") << QByteArray("[board]\nusbVendorId=0403\nusbProductIds=6001,60015\n")
                                                     << 0x0403 << byDefault;
    QTest::newRow("trailing comma") << QByteArray("[board]\nusbProductIds=6001,\n") << -1 << byDefault;
    QTest::newRow("empty products") << QByteArray("[board]\nusbProductIds=\n") << -1 << byDefault;
}

void TestBoardIdentity::readsTheSetting()
{
    QFETCH(QByteArray, file);
    QFETCH(int, vendor);
    QFETCH(QList<uint16_t>, products);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("krv836-eval.conf"));
    // isNull, not isEmpty, tells the "no file" row apart, so only that row leaves the path without
    // a file.
    if (!file.isNull()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    BoardIdentity identity;
    {
        // The settings object lives in its own block so that it is destroyed, and any write-back
        // on destruction has happened, before the file is checked below.
        const QSettings settings(path, QSettings::IniFormat);
        identity = ReadBoardIdentity(settings);
    }
    const BoardIdentity fallback = DefaultBoardIdentity();
    // A vendor of -1 in a row stands for the default, so the comparison takes the fallback's
    // vendor then.
    QCOMPARE(identity.vendorId, vendor < 0 ? fallback.vendorId : uint16_t(vendor));
    // An empty expected list means the default list, so no row can expect an empty product list.
    QCOMPARE(identity.productIds, products.isEmpty() ? fallback.productIds : products);

    // Reading writes nothing: no file appears, a malformed value is not put right.
    QCOMPARE(QFile::exists(path), !file.isNull());
    // Byte-for-byte equality shows that a malformed value such as "04G3" is left as it was
    // written.
    QCOMPARE(contents(path), file.isNull() ? QByteArray() : file);
}

void TestBoardIdentity::roundTrip_data()
{
    // A QStringList and a plain comma string are two ways a caller may store the ids. Both must
    // read back as the same two ids, whichever form QSettings gives the file.
    QTest::addColumn<QVariant>("products");
    QTest::newRow("list") << QVariant(QStringList{"6001", "6015"});
    QTest::newRow("text") << QVariant(QStringLiteral("6001,6015"));
}

void TestBoardIdentity::roundTrip()
{
    QFETCH(QVariant, products);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("krv836-eval.conf"));
    {
        // Scoped so the settings are written out when this object is destroyed, before the file is
        // opened again below for reading.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("board/usbVendorId"), QStringLiteral("0403"));
        settings.setValue(QStringLiteral("board/usbProductIds"), products);
    }
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(ReadBoardIdentity(settings), (BoardIdentity{0x0403, {0x6001, 0x6015}}));
}

void TestBoardIdentity::inForceIsTheProgramsStore()
{
    // The program's settings store, the window's and krv836ctl's alike, in the user's
    // configuration folder: <folder>/krv836/krv836-eval.conf.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Restores the user-scope path to the standard generic config location when the test leaves,
    // including an early return from a failed QVERIFY, so later tests see the real store.
    const auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    // From here on, user-scope native settings resolve under the temporary folder, so the
    // program's store is the file built below.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());

    const QString path = config.filePath(QStringLiteral("krv836/krv836-eval.conf"));
    // The krv836 subfolder must exist before the file can be created in it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[board]\nusbVendorId=0403\nusbProductIds=6015\n");
    file.close();

    // The file's 0403 vendor and single 6015 product are in force, and IsBoardDevice matches a
    // device id's VID and PID against them. VID_0403 with PID_6015 matches, while VID_1209 with
    // PID_8360 does not.
    QCOMPARE(BoardIdentityInForce(), (BoardIdentity{0x0403, {0x6015}}));
    QVERIFY(IsBoardDevice(QStringLiteral("USB\\VID_0403&PID_6015\\A1")));
    QVERIFY(!IsBoardDevice(QStringLiteral("USB\\VID_1209&PID_8360\\1")));

    // With the file gone, the identity in force falls back to the build's default.
    QVERIFY(file.remove());
    QCOMPARE(BoardIdentityInForce(), DefaultBoardIdentity());
}
