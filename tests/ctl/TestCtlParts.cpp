/*
 * Checks the krv836ctl pieces that run without a board: watch output in its three formats, reading
 * of the harmonics option, settings files that are not regular files, and reading and testing of
 * wait conditions. Each data-driven pair works the same way. The _data slot adds named rows, and
 * the body fetches the columns. Where a row expects an error, the body checks only that error and
 * returns. The settings test points the XDG variables at a temporary folder and restores them with
 * a scope guard, so later tests see the usual paths.
 */
#include "Tests.h"

#include "ctl/HarmonicsOption.h"
#include "ctl/WaitCondition.h"
#include "ctl/WatchOutput.h"
#include "files/FileKind.h"
#include "settings/RememberedSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

void TestCtlParts::watchLines()
{
    // PID_E's word 0x1FFFFFF shows as -1 in every format, so a narrow register is sign-extended.
    // STATUS's word 5 sets two bits. The wait-condition rows below tie bit 0 to "Target pos.
    // reached" and bit 2 to "Velocity is zero".
    const std::vector<const RegisterInfo *> registers{&RegisterAt(Reg::PID_E), &RegisterAt(Reg::STATUS)};
    const std::vector<uint32_t> words{0x1FFFFFF, 0x5};

    const WatchOutput table(WatchFormat::Table, registers);
    // The table pads columns on the left to fixed widths. time_ms is 9 characters wide and each
    // register is 13, so "  time_ms" plus "        PID_E" plus "       STATUS".
    QCOMPARE(table.header(), QStringLiteral("  time_ms        PID_E       STATUS"));
    // The table rounds time to one decimal (12.34 gives 12.3) and names STATUS by the captions of
    // its set bits, not by its number.
    QCOMPARE(table.line(12.34, words), QStringLiteral("     12.3           -1 Target pos. reached, Velocity is zero"));

    const WatchOutput csv(WatchFormat::Csv, registers);
    QCOMPARE(csv.header(), QStringLiteral("time_ms,PID_E,STATUS"));
    // CSV rounds time to three decimals (12.3456 gives 12.346) and gives STATUS as its plain
    // number.
    QCOMPARE(csv.line(12.3456, words), QStringLiteral("12.346,-1,5"));

    const WatchOutput json(WatchFormat::Json, registers);
    // JSON has no header line. Each line is a complete object keyed by column name, so it is
    // parsed and checked key by key.
    QVERIFY(json.header().isEmpty());
    const QJsonObject object = QJsonDocument::fromJson(json.line(12.3456, words).toUtf8()).object();
    QCOMPARE(object.value(QStringLiteral("time_ms")).toDouble(), 12.346);
    QCOMPARE(object.value(QStringLiteral("PID_E")).toInteger(), -1);
    QCOMPARE(object.value(QStringLiteral("STATUS")).toInteger(), 5);
}

void TestCtlParts::harmonicsTerms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("terms"); // kind amplitude frequency, per term
    QTest::newRow("three terms") << "sin:1:1,cos:0.5:2,sin:0.25:4" << QString() << "sin 1 1, cos 0.5 2, sin 0.25 4";
    // The kind is read in any case, blanks around parts are trimmed and exponent notation is
    // accepted. Terms not given are filled with sin 0 0 up to three.
    QTest::newRow("one term, the rest silent") << " COS : 2e-1 : 3 " << QString() << "cos 0.2 3, sin 0 0, sin 0 0";
    QTest::newRow("four terms") << "sin:1:1,sin:1:1,sin:1:1,sin:1:1" << "--harmonics: at most three terms, not 4" << QString();
    QTest::newRow("not sin or cos") << "tan:1:1" << "--harmonics: term 1 \"tan:1:1\": \"tan\" is neither sin nor cos" << QString();
    QTest::newRow("two parts") << "sin:1:1,sin:1"
                               << "--harmonics: term 2 \"sin:1\": expected sin:AMPLITUDE:FREQUENCY or cos:AMPLITUDE:FREQUENCY"
                               << QString();
    // A comma splits terms, so "sin:0,5:1" becomes term 1 "sin:0", which has only two parts and is
    // refused.
    QTest::newRow("comma decimal") << "sin:0,5:1" << "--harmonics: term 1 \"sin:0\": expected sin:AMPLITUDE:FREQUENCY or cos:AMPLITUDE:FREQUENCY"
                                   << QString();
    QTest::newRow("bad number") << "sin:1:x" << "--harmonics: term 1 \"sin:1:x\": \"x\" is not a number" << QString();
}

void TestCtlParts::harmonicsTerms()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, terms);
    const HarmonicsReading reading = ReadHarmonics(text);
    QCOMPARE(reading.error, error);
    // Harmonics are present exactly when the error is empty; no row gives both or neither.
    QCOMPARE(reading.harmonics.has_value(), error.isEmpty());
    if (!reading.harmonics)
        return;
    QStringList read;
    for (const Harmonic &h : *reading.harmonics)
        read << QStringLiteral("%1 %2 %3").arg(h.cosine ? "cos" : "sin").arg(double(h.amplitude)).arg(double(h.frequency));
    QCOMPARE(read.join(QStringLiteral(", ")), terms);
}

// A settings file that is no regular file is passed by with its scope, the user's here: the
// system's file is still read, and nothing reads or replaces the FIFO.
void TestCtlParts::irregularSettingsFilesArePassedBy()
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString system = dir.filePath(QStringLiteral("system"));
    // Both the user and the system folder get a krv836 subfolder, where the settings file is
    // looked up.
    QVERIFY(QDir(user).mkpath(QStringLiteral("krv836")) && QDir(system).mkpath(QStringLiteral("krv836")));
    const QString userFile = user + QStringLiteral("/krv836/krv836-eval.conf");
    const auto place = [](const QString &path, const QByteArray &contents) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    QVERIFY(place(system + QStringLiteral("/krv836/krv836-eval.conf"), "[connection]\nlastPort=ttyS1\n"));
    QVERIFY(place(userFile, "[connection]\nlastPort=ttyUSB1\n"));

    // The old values are saved so the guard can put them back.
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    const QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system));
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", home);
        qputenv("XDG_CONFIG_DIRS", dirs);
        // Resetting the native user-scope path after the variables are restored stops later tests
        // from reading settings in the temporary folder, which is deleted.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    const auto lastPort = [] {
        QSettings settings(QString::fromLatin1(SettingsOrganisation), QString::fromLatin1(SettingsApplication));
        return settings.value(QStringLiteral("connection/lastPort")).toString();
    };
    // While both files are regular, nothing is reported, and the user's value (ttyUSB1) wins over
    // the system's (ttyS1).
    QCOMPARE(PassByIrregularSettingsFiles(), QStringList());
    QCOMPARE(lastPort(), QStringLiteral("ttyUSB1"));

    QVERIFY(QFile::remove(userFile));
    // The user's file is replaced by a FIFO at the same path.
    QCOMPARE(::mkfifo(QFile::encodeName(userFile).constData(), 0600), 0);
    QCOMPARE(PassByIrregularSettingsFiles(),
             QStringList{QStringLiteral("the settings file %1 is a FIFO, not a regular file: it is ignored").arg(userFile)});
    // With the user's file passed by, the value comes from the system's file.
    QCOMPARE(lastPort(), QStringLiteral("ttyS1"));
    {
        // The settings object is scoped so that its destructor, which writes pending changes, runs
        // before the kind is checked. The write must not replace the FIFO.
        QSettings settings(QString::fromLatin1(SettingsOrganisation), QString::fromLatin1(SettingsApplication));
        settings.setValue(QStringLiteral("connection/lastPort"), QStringLiteral("ttyACM0"));
    }
    QCOMPARE(KindOfFile(userFile), FileKind::Fifo);
}

// Conditions of wait, read and tested against words of the registers they name, in the order
// they name them.
void TestCtlParts::waitConditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<int>("holds"); // -1: refused
    QTest::addColumn<QString>("error");
    // Word 5 has bit 0 set, so "Target pos. reached" holds. Word 4 in the next row clears it.
    QTest::newRow("status bit set") << "STATUS:Target pos. reached" << QList<quint32>{5} << 1 << QString();
    QTest::newRow("status bit clear") << "STATUS:Target pos. reached" << QList<quint32>{4} << 0 << QString();
    QTest::newRow("caption in any case, blanks") << " status : velocity IS zero " << QList<quint32>{4} << 1 << QString();
    // A "!" before the caption wants the bit clear. Word 1 has bit 2 clear, so it holds.
    QTest::newRow("bit wanted clear") << "STATUS:!Velocity is zero" << QList<quint32>{1} << 1 << QString();
    // The caption may be given without its leading "BIT n" part. Word 0x80 sets bit 7.
    QTest::newRow("caption after BIT n") << "INTERRUPT_FLAG:X_COMPARE reached" << QList<quint32>{0x80} << 1 << QString();
    // The full caption with an address also works. Word 0x7F has bit 7 clear, so it does not hold.
    QTest::newRow("whole caption") << "0x62:BIT 7: X_COMPARE reached" << QList<quint32>{0x7F} << 0 << QString();
    // Both sides are registers here, so two words are given, in the order the condition names the
    // registers.
    QTest::newRow("two registers equal") << "X_ACTUAL==X_TARGET" << QList<quint32>{quint32(-5), quint32(-5)} << 1 << QString();
    // The unsigned word for -10 is compared as signed, so V_ACTUAL<0 holds.
    QTest::newRow("signed as get shows it") << "V_ACTUAL<0" << QList<quint32>{quint32(-10)} << 1 << QString();
    QTest::newRow("narrow register sign-extended") << "PID_E>=-1" << QList<quint32>{0x1FFFFFF} << 1 << QString();
    // A number on the left is a register address and one on the right is a value. Here 16 >= 0x10
    // holds.
    QTest::newRow("hex address and number") << "0x01 >= 0x10" << QList<quint32>{16} << 1 << QString();
    // Only one word is supplied: the right-hand 9 is a value, not address 9, so 9 != 9 is false.
    QTest::newRow("a number on the right is no address") << "1!=9" << QList<quint32>{9} << 0 << QString();
    QTest::newRow("greater") << "X_ACTUAL>X_TARGET" << QList<quint32>{3, 3} << 0 << QString();
    QTest::newRow("no such register") << "X_ACTUAL==Y" << QList<quint32>{} << -1 << "\"X_ACTUAL==Y\": no register named \"Y\"";
    // A register with no read address is refused, and the message names the registers to read
    // instead.
    QTest::newRow("not readable") << "AMAX_DMAX==1" << QList<quint32>{} << -1
                                  << "\"AMAX_DMAX==1\": AMAX_DMAX has no read address; read A_MAX and D_MAX";
    QTest::newRow("no bits to name") << "V_MAX:FAST" << QList<quint32>{} << -1
                                     << "\"V_MAX:FAST\": V_MAX has no bits with captions; compare its value (V_MAX==VALUE)";
    QTest::newRow("caption of two bits") << "CURRENT_CTRL:MD" << QList<quint32>{} << -1
                                         << "\"CURRENT_CTRL:MD\": \"MD\" names more than one bit of CURRENT_CTRL";
    QTest::newRow("not a number") << "X_ACTUAL==1.5" << QList<quint32>{} << -1
                                  << "\"X_ACTUAL==1.5\": \"1.5\" is neither a register name nor a 32-bit number (decimal, "
                                     "0x hex or 0b binary)";
}

void TestCtlParts::waitConditions()
{
    QFETCH(QString, text);
    QFETCH(QList<quint32>, words);
    QFETCH(int, holds);
    QFETCH(QString, error);
    const WaitConditionRead read = ReadWaitCondition(text);
    QCOMPARE(read.error, error);
    // A condition is present exactly when the row does not expect refusal (holds is -1).
    QCOMPARE(read.condition.has_value(), holds >= 0);
    if (!read.condition)
        return;
    const std::vector<const RegisterInfo *> registers = read.condition->registers();
    QCOMPARE(qsizetype(registers.size()), words.size());
    // Words are keyed by register address, which is how holds() looks them up.
    std::map<uint8_t, uint32_t> byAddress;
    for (size_t i = 0; i < registers.size(); ++i)
        byAddress[registers[i]->address] = words[qsizetype(i)];
    QCOMPARE(read.condition->holds(byAddress), holds == 1);
}
