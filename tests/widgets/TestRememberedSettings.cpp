/*
 * Tests RememberedSettings over an INI QSettings file in a temporary folder. Written values must
 * come back after reopening, unreadable stored values must read as absent or empty, and setting
 * unchanged values must leave the file untouched. The inner scopes destroy their QSettings, which
 * writes pending changes before the file is read again.
 */
#include "Tests.h"

#include "widgets/RememberedSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

CalculatorFields someFields()
{
    // Trailing zeros, a negative and an exponent must come back exactly as text.
    CalculatorFields fields;
    fields.cosine = {false, true, false};
    fields.amplitude = {QStringLiteral("1.000000000000"), QStringLiteral("0.5"), QStringLiteral("-2e-3")};
    fields.frequency = {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")};
    fields.autoscale = false;
    fields.scale = QStringLiteral("0.75");
    fields.offset = QStringLiteral("-100");
    fields.expression = QStringLiteral("2047+2047*sin(2*pi*x/8192)");
    return fields;
}

} // namespace

void TestRememberedSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("krv836-eval.conf"));
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        QVERIFY(settings.lastPort().isEmpty());
        QVERIFY(!settings.windowPosition());
        QVERIFY(!settings.calculator());
        QVERIFY(!settings.reopenWithoutAsking());
        settings.setLastPort(QStringLiteral("ttyUSB1"));
        settings.setRamFolder(QStringLiteral("/home/bench/waves"));
        // A negative coordinate must survive the round trip.
        settings.setWindowPosition(QPoint(-20, 35));
        settings.setReopenWithoutAsking(true);
        settings.setCalculator(someFields());
    }
    QSettings file(path, QSettings::IniFormat);
    const RememberedSettings settings(file);
    QCOMPARE(settings.lastPort(), QStringLiteral("ttyUSB1"));
    QCOMPARE(settings.ramFolder(), QStringLiteral("/home/bench/waves"));
    QCOMPARE(settings.windowPosition(), std::optional<QPoint>(QPoint(-20, 35)));
    QVERIFY(settings.reopenWithoutAsking());
    QVERIFY(settings.calculator() == someFields());
}

void TestRememberedSettings::unreadableValuesAreDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("position not a pair") << "window/position" << "12";
    QTest::newRow("position not numbers") << "window/position" << "a,b";
    QTest::newRow("position far off") << "window/position" << "99999999,0";
    QTest::newRow("flag not a flag") << "connection/reopenWithoutAsking" << "yes";
    QTest::newRow("amplitude not a number") << "calculator/a2" << "half";
    // 4294967296 is 2^32, one past the largest unsigned 32-bit value.
    QTest::newRow("offset beyond 32 bits") << "calculator/offset" << "4294967296";
}

void TestRememberedSettings::unreadableValuesAreDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    QSettings file(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
    // The temporary writes through the same QSettings object that is read below, so no flush to
    // the file is needed in between.
    RememberedSettings(file).setCalculator(someFields());
    file.setValue(key, value);
    const RememberedSettings settings(file);
    // Position and flag were never written validly, so every spoilt row must still read them as
    // absent, and only the spoilt calculator field turns empty.
    QVERIFY(!settings.windowPosition());
    QVERIFY(!settings.reopenWithoutAsking());
    const CalculatorFields fields = *settings.calculator();
    // The key calculator/a2 holds amplitude[1]; the other fields keep their values.
    QCOMPARE(fields.amplitude[1], key == QLatin1String("calculator/a2") ? QString() : QStringLiteral("0.5"));
    QCOMPARE(fields.offset, key == QLatin1String("calculator/offset") ? QString() : QStringLiteral("-100"));
}

void TestRememberedSettings::nothingWrittenWhenNothingChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        settings.setLastPort(QStringLiteral("ttyACM0"));
        settings.setCalculator(someFields());
    }
    // A comment of the user's: a rewrite of the file would drop it.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray edited = "; the bench PC's settings\n" + written.readAll();
    written.close();
    QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(edited);
    written.close();

    // An unreadable file yields empty bytes, which cannot equal the edited contents.
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        settings.setLastPort(QStringLiteral("ttyACM0"));
        settings.setCalculator(someFields());
    }
    // Writing the same port and calculator again must leave the file byte for byte as edited.
    QCOMPARE(contents(), edited);
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings(file).setLastPort(QStringLiteral("ttyACM1"));
    }
    // A real change is still written.
    QVERIFY(contents().contains("lastPort=ttyACM1"));
}
