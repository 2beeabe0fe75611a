/*
 * Checks that RememberedSettings keeps the program's remembered values in a QSettings INI file.
 * Each test writes through one RememberedSettings over a QSettings, lets both go out of scope so
 * the values are written out, then opens the file again through a new pair; some tests edit keys
 * or raw bytes in between. The cases are a full round trip, unreadable text falling back to the
 * default for that key alone, setters that leave the file untouched when a value is unchanged, and
 * the comma-separated parts of a scope channel line.
 */
#include "Tests.h"

#include "settings/RememberedSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// QFETCH can only carry a data column of this type once it is registered as a metatype.
Q_DECLARE_METATYPE(ScopeChannelSetting)

namespace {

// Non-default calculator fields, with amplitudes in three number forms. roundTrip compares them as
// text, so "1.000000000000" and "-2e-3" must come back exactly as written.
CalculatorFields someFields()
{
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

// Three channels whose parts differ from each other, including a fractional and a negative scale,
// plus non-default capture and step-band values; roundTrip and unreadableValuesAreDefaults both
// compare against it.
ScopeSettings someScope()
{
    ScopeSettings scope;
    scope.channels = {{QStringLiteral("X_ACTUAL"), true, 0x1F77B4, 1, false},
                      {QStringLiteral("V_ACTUAL"), false, 0xD62728, 0.001, true},
                      {QStringLiteral("V_MAX"), true, 0x000000, -2.5, false}};
    scope.captureSeconds = 12.5;
    scope.stepBandPercent = 0.5;
    return scope;
}

} // namespace

void TestRememberedSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("krv836-eval.conf"));
    {
        // The inner block destroys settings and file before anything is read back, so the values
        // are written out before the second QSettings opens the path.
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        // A fresh file holds none of the values: an empty port, no window position or calculator,
        // reopenWithoutAsking false, and default scope and link-log settings.
        QVERIFY(settings.lastPort().isEmpty());
        QVERIFY(!settings.windowPosition());
        QVERIFY(!settings.calculator());
        QVERIFY(!settings.reopenWithoutAsking());
        QVERIFY(settings.scope() == ScopeSettings{});
        QVERIFY(settings.linkLog() == LinkLogSettings{});
        settings.setScope(someScope());
        settings.setLinkLog({true, QStringLiteral("V_MAX")});
        settings.setLastPort(QStringLiteral("ttyUSB1"));
        settings.setRamFolder(QStringLiteral("/home/bench/waves"));
        // A negative x checks that the sign survives the round trip.
        settings.setWindowPosition(QPoint(-20, 35));
        settings.setReopenWithoutAsking(true);
        settings.setCalculator(someFields());
    }
    QSettings file(path, QSettings::IniFormat);
    // Reading through a const object means every getter checked below must work on a const
    // RememberedSettings.
    const RememberedSettings settings(file);
    QCOMPARE(settings.lastPort(), QStringLiteral("ttyUSB1"));
    QCOMPARE(settings.ramFolder(), QStringLiteral("/home/bench/waves"));
    QCOMPARE(settings.windowPosition(), std::optional<QPoint>(QPoint(-20, 35)));
    QVERIFY(settings.reopenWithoutAsking());
    QVERIFY(settings.calculator() == someFields());
    QVERIFY(settings.scope() == someScope());
    QVERIFY(settings.linkLog() == (LinkLogSettings{true, QStringLiteral("V_MAX")}));
}

void TestRememberedSettings::unreadableValuesAreDefaults_data()
{
    // Each row puts unparsable text under one key; the test expects that key alone to read as its
    // default while every other stored value stays.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("position not a pair") << "window/position" << "12";
    QTest::newRow("position not numbers") << "window/position" << "a,b";
    QTest::newRow("position far off") << "window/position" << "99999999,0";
    QTest::newRow("flag not a flag") << "connection/reopenWithoutAsking" << "yes";
    QTest::newRow("amplitude not a number") << "calculator/a2" << "half";
    // 4294967296 is 2^32, one more than any 32-bit value can hold, so this offset text must be
    // refused, not wrapped around.
    QTest::newRow("offset beyond 32 bits") << "calculator/offset" << "4294967296";
    QTest::newRow("capture length not a number") << "scope/captureSeconds" << "long";
    // Flags accept only their own text: "yes" for reopenWithoutAsking and "1" for hidePoll both
    // read as the default false.
    QTest::newRow("hide poll not a flag") << "linkLog/hidePoll" << "1";
}

void TestRememberedSettings::unreadableValuesAreDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    QSettings file(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
    // The full calculator, scope and link-log groups are written first, so the bad key overwrites
    // one value among a complete set.
    RememberedSettings(file).setCalculator(someFields());
    RememberedSettings(file).setScope(someScope());
    // hidePoll starts true, as the other rows expect, so the hidePoll row passes only if the bad
    // text reads as false.
    RememberedSettings(file).setLinkLog({true, {}});
    file.setValue(key, value);
    const RememberedSettings settings(file);
    // No window position was ever stored and every position row is unparsable, so no row may
    // produce one; reopenWithoutAsking is false either way.
    QVERIFY(!settings.windowPosition());
    QVERIFY(!settings.reopenWithoutAsking());
    // From here on each check expects the stored value, except under the row's own key, where it
    // expects the default: nullopt, false or an empty string.
    QCOMPARE(settings.scope().captureSeconds, key == QLatin1String("scope/captureSeconds") ? std::nullopt : std::optional(12.5));
    QCOMPARE(settings.linkLog().hidePoll, key != QLatin1String("linkLog/hidePoll"));
    // The calculator group was fully written, so calculator() must hold a value in every row.
    const CalculatorFields fields = *settings.calculator();
    // The key a2 is the second amplitude, index 1.
    QCOMPARE(fields.amplitude[1], key == QLatin1String("calculator/a2") ? QString() : QStringLiteral("0.5"));
    QCOMPARE(fields.offset, key == QLatin1String("calculator/offset") ? QString() : QStringLiteral("-100"));
}

// A comment line of the user's is added to the written file. Setting the same values again must
// leave the bytes identical, which holds only if setters write nothing when a value is unchanged;
// a real change must still reach the file.
void TestRememberedSettings::nothingWrittenWhenNothingChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        settings.setLastPort(QStringLiteral("ttyACM0"));
        settings.setCalculator(someFields());
        settings.setScope(someScope());
        settings.setLinkLog({true, QStringLiteral("PID_E")});
    }
    // A comment of the user's: a rewrite of the file would drop it.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The comment line ends in its own newline, so the rest of the file keeps its lines as
    // written.
    const QByteArray edited = "; the bench PC's settings\n" + written.readAll();
    written.close();
    QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(edited);
    written.close();

    // Reads the whole file; a file that cannot be opened gives an empty array, which then fails
    // the comparison.
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QSettings file(path, QSettings::IniFormat);
        RememberedSettings settings(file);
        settings.setLastPort(QStringLiteral("ttyACM0"));
        settings.setCalculator(someFields());
        // Scope and link log are set from their own getters, so the values passed are exactly the
        // ones read back; the file still must not change.
        settings.setScope(settings.scope());
        settings.setLinkLog(settings.linkLog());
    }
    // Byte equality also proves the user's comment line was kept.
    QCOMPARE(contents(), edited);
    {
        QSettings file(path, QSettings::IniFormat);
        // A different port is a real change and must be written.
        RememberedSettings(file).setLastPort(QStringLiteral("ttyACM1"));
    }
    QVERIFY(contents().contains("lastPort=ttyACM1"));
}

// Each row gives one channel line, whether it is kept, and the channel expected. The parts are
// name, shown or hidden, a #rrggbb colour, a scale, and left or right (right maps to true).
void TestRememberedSettings::scopeChannelParts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<ScopeChannelSetting>("channel");
    QTest::newRow("all parts") << "PID_E, shown, #00ff80, 0.25, right" << true
                               << ScopeChannelSetting{"PID_E", true, 0x00FF80, 0.25, true};
    // Spaces around parts are trimmed, hex digits may be capitals, and the scale may be in
    // exponent form: 1e3 reads as 1000.
    QTest::newRow("spaces and capitals") << " PID_E ,hidden,#00FF80,1e3,left " << true
                                         << ScopeChannelSetting{"PID_E", false, 0x00FF80, 1000, false};
    // A part that cannot be read is the channel's default; the others stand.
    QTest::newRow("unread parts") << "PID_E, on, 00ff80, 0, up" << true
                                  << ScopeChannelSetting{"PID_E", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Bad hex drops only the colour, and an infinite scale is refused like the zero scale above,
    // while shown and right still count.
    QTest::newRow("colour not hex") << "PID_E, shown, #00gg80, inf, right" << true
                                    << ScopeChannelSetting{"PID_E", true, std::nullopt, std::nullopt, true};
    QTest::newRow("name only") << "PID_E" << true
                               << ScopeChannelSetting{"PID_E", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // A line without a name is dropped whole rather than kept with an empty name.
    QTest::newRow("no name") << ", shown" << false << ScopeChannelSetting{};
}

void TestRememberedSettings::scopeChannelParts()
{
    QFETCH(QString, line);
    QFETCH(bool, kept);
    QFETCH(ScopeChannelSetting, channel);
    QTemporaryDir dir;
    QSettings file(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
    // channel1 holds the line under test and channel2 a good one; the tested channel comes back
    // first when kept, and the good one must be last in every row, so a dropped line never takes
    // its neighbour with it.
    file.setValue(QStringLiteral("scope/channel1"), line);
    file.setValue(QStringLiteral("scope/channel2"), QStringLiteral("X_ACTUAL, shown, #000000, 1, left"));
    const std::vector<ScopeChannelSetting> channels = RememberedSettings(file).scope().channels;
    QCOMPARE(channels.size(), size_t(kept ? 2 : 1));
    if (kept)
        QVERIFY(channels[0] == channel);
    QCOMPARE(channels.back().name, QStringLiteral("X_ACTUAL"));
}
