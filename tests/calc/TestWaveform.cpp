/*
 * Checks the waveform calculator against fixed numbers: how a scale is shown in and read back from
 * its twelve-decimal spin field, how a sum of three harmonics is autoscaled and written into a
 * table with a signed and a RAM column, how expression tables report overflow, and how tables
 * become plot points. Each data-driven slot takes its rows from the _data slot of the same name.
 * Overflow comes back as a return value. Math and parse errors are thrown as exceptions and leave
 * the table entries written before them in place.
 */
#include "CommaLocale.h"
#include "Tests.h"

#include "calc/Evaluator.h"
#include "calc/Waveform.h"
#include "calc/WaveformRun.h"
#include "text/FloatSpinText.h"

#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <numbers>
#include <string>

using Harmonics = std::array<Harmonic, 3>;
// Registers the three-harmonic array and long double with Qt's meta-type system; addColumn and
// QFETCH need that for these column types.
Q_DECLARE_METATYPE(Harmonics)
Q_DECLARE_METATYPE(long double)

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
// Amplitudes 1, 0.5 and 0.25 at frequencies 1, 2 and 4, each with the first field false; the ctl
// test's sin:1:1,sin:0.5:2,sin:0.25:4 shows the same Scale text as these.
const Harmonics kDefaults{{{false, 1, 1}, {false, 0.5L, 2}, {false, 0.25L, 4}}};
// The default frequencies with amplitudes a times the defaults.
Harmonics defaultsTimes(long double a)
{
    // Halving and quartering a keeps the defaults' ratios, so each table has the defaults' shape
    // and only the autoscale factor changes, by 1/a.
    return {{{false, a, 1}, {false, a / 2, 2}, {false, a / 4, 4}}};
}
// cos(0) everywhere: every point of S is the amplitude.
const Harmonics kConstantOne{{{true, 1, 0}, {}, {}}};
// At scale 1 this gives -4095 at entry 0; with scale 2^31 that becomes -4095·2^31, whose low 32
// bits are -2^31 because 4095 is odd.
const Harmonics kConstantMinusOne{{{true, -1, 0}, {}, {}}};

// A fixed text: the leading digits, a run of zeros, the rest.
QString withZeros(const char *lead, int zeros, const char *tail)
{
    // For example withZeros("-45", 298, ".000000000000") gives the 300-digit integer part of
    // -4.5E299 followed by twelve zero decimals.
    return QString::fromLatin1(lead) + QString(zeros, u'0') + QString::fromLatin1(tail);
}

// The harmonics run as the window does it: autoscale into the Scale field, read it back.
struct Run {
    // The autoscale factor as FloatSpinText shows it, with twelve decimals.
    QString scaleText;
    // Filled by ScaleHarmonics with both the signed and the RAM column.
    WaveTable table;
    // ScaleHarmonics's return value: true when some entry does not fit.
    bool overflow = false;
};

Run autoscaled(const std::array<Harmonic, 3> &harmonics, int32_t offset)
{
    Run run;
    // The sum is computed once and shared by the autoscale and the scaling, so both see the same
    // points.
    const std::vector<long double> sum = HarmonicSum(harmonics);
    // The factor depends on the offset too: offset -100 gives 0.784359267229 where offset 0 gives
    // 0.819204440910.
    const long double scale = ShownAutoscale(sum, offset);
    run.scaleText = FloatSpinText(scale);
    // The factor is passed unchanged, not its text read back; the autoscaleAsShown rows still
    // expect peaks set by the twelve-decimal rounding, so ShownAutoscale's value must already
    // match what the text shows.
    run.overflow = ScaleHarmonics(sum, offset, scale, run.table);
    return run;
}

} // namespace

void TestWaveform::spinFieldText_data()
{
    // Each row holds a value, its field text, and the value that text reads back as, which differs
    // from the first where digits were dropped.
    QTest::addColumn<long double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<long double>("readBack"); // what the text reads back as

    QTest::newRow("1") << 1.0L << QStringLiteral("1.000000000000") << 1.0L;
    QTest::newRow("0.5") << 0.5L << QStringLiteral("0.500000000000") << 0.5L;
    QTest::newRow("0.25") << 0.25L << QStringLiteral("0.250000000000") << 0.25L;
    // 2/3 = 0.6666…: the twelfth decimal rounds up to 7, and the read-back is the shorter
    // 0.666666666667, not 2/3.
    QTest::newRow("2/3") << 2.0L / 3 << QStringLiteral("0.666666666667") << 0.666666666667L;
    QTest::newRow("12345.6789") << 12345.6789L << QStringLiteral("12345.678900000000") << 12345.6789L;
    QTest::newRow("-2") << -2.0L << QStringLiteral("-2.000000000000") << -2.0L;
    // Only twelve significant digits are kept: 123456789012345 becomes 123456789012000 before the
    // twelve zero decimals are added.
    QTest::newRow("15 digits") << 123456789012345.0L << QStringLiteral("123456789012000.000000000000")
                               << 123456789012000.0L;
    QTest::newRow("-1E-5") << -1E-5L << QStringLiteral("-0.000010000000") << -1E-5L;
    QTest::newRow("0.05") << 0.05L << QStringLiteral("0.050000000000") << 0.05L;
    // Below 0.1 the twelve significant digits are rounded again at the twelfth decimal.
    QTest::newRow("0.0123456789012345")
        << 0.0123456789012345L << QStringLiteral("0.012345678901") << 0.012345678901L;
    // 0.0081920444091 keeps its twelve significant digits 0.00819204440910; cut at the twelfth
    // decimal, the trailing 10 rounds down to 0.008192044409.
    QTest::newRow("rounded down") << 0.0081920444091L << QStringLiteral("0.008192044409") << 0.008192044409L;
    // In 0.00081920444091 the digits after the twelfth decimal are 91, which round 0.000819204440
    // up to 0.000819204441.
    QTest::newRow("rounded up") << 0.00081920444091L << QStringLiteral("0.000819204441") << 0.000819204441L;
    // 0.0999999999996 rounds at the twelfth decimal to 0.1, so the carry runs through every 9 into
    // the first decimal.
    QTest::newRow("carry to 0.1") << 0.0999999999996L << QStringLiteral("0.100000000000") << 0.1L;
    QTest::newRow("-1.5E-7") << -1.5E-7L << QStringLiteral("-0.000000150000") << -1.5E-7L;
    // Half a unit of the twelfth decimal is 5E-13: 4.9E-13 rounds to zero, and 5.1E-13 just above
    // it rounds to 1E-12.
    QTest::newRow("under half a decimal") << 4.9E-13L << QStringLiteral("0.000000000000") << 0.0L;
    QTest::newRow("over half a decimal") << 5.1E-13L << QStringLiteral("0.000000000001") << 1E-12L;
    // Far below the last decimal the text is all zeros and reads back as 0; no exponent form is
    // used.
    QTest::newRow("1E-300") << 1E-300L << QStringLiteral("0.000000000000") << 0.0L;
    // Long texts: every integer digit, however many.
    QTest::newRow("1E114") << 1E114L << withZeros("1", 114, ".000000000000") << 1E114L;
    QTest::newRow("1E127") << 1E127L << withZeros("1", 127, ".000000000000") << 1E127L;
    QTest::newRow("1E200") << 1E200L << withZeros("1", 200, ".000000000000") << 1E200L;
    QTest::newRow("1E300") << 1E300L << withZeros("1", 300, ".000000000000") << 1E300L;
    // 1E4000 is beyond double range, yet the text still carries all 4001 integer digits and reads
    // back exactly.
    QTest::newRow("1E4000") << 1E4000L << withZeros("1", 4000, ".000000000000") << 1E4000L;
    // 4.5E299 has 300 integer digits: 45 and then 298 zeros.
    QTest::newRow("-4.5E299") << -4.5E299L << withZeros("-45", 298, ".000000000000") << -4.5E299L;
}

void TestWaveform::spinFieldText()
{
    QFETCH(long double, value);
    QFETCH(QString, text);
    QFETCH(long double, readBack);
    // Both directions are checked per row: the formatted text first, then what the field reads
    // from that same text.
    QCOMPARE(FloatSpinText(value), text);
    QCOMPARE(FloatSpinValue(text), readBack);
}

void TestWaveform::spinFieldReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<long double>("value");

    QTest::newRow("0.5") << QStringLiteral("0.5") << 0.5L;
    // Blanks around the number and a leading plus sign are accepted.
    QTest::newRow("blanks around") << QStringLiteral(" 2.5 ") << 2.5L;
    QTest::newRow("plus sign") << QStringLiteral("+2.5") << 2.5L;
    QTest::newRow("no decimals") << QStringLiteral("5.") << 5.0L;
    QTest::newRow("no integer digits") << QStringLiteral(".5") << 0.5L;
    // The exponent moves the point four places: 12345.6789e-4 = 1.23456789.
    QTest::newRow("exponent and decimals") << QStringLiteral("12345.6789e-4") << 1.23456789L;
    QTest::newRow("tiny") << QStringLiteral("-1E-300") << -1E-300L;
    // 1e4000 reads back as the long double 1E4000, while 1e5000 in the list below reads as 0.
    QTest::newRow("beyond double") << QStringLiteral("1e4000") << 1E4000L;
    // Not a number: 0.
    for (const char *text : {"", "abc", "1,5", "1.5x", "nan", "inf", "-", ".", "1e", "e5", "+-1", "1e5000"})
        QTest::newRow(text) << QString::fromLatin1(text) << 0.0L;
}

void TestWaveform::spinFieldReading()
{
    QFETCH(QString, text);
    QFETCH(long double, value);
    QCOMPARE(FloatSpinValue(text), value);
}

void TestWaveform::spinFieldIgnoresCLocale()
{
    // The results are held outside the block, so the comparisons run after the CommaNumericLocale
    // object is gone.
    QString text;
    QString small;
    long double point = 0;
    long double comma = 0;
    {
        const CommaNumericLocale locale;
        // Without such a locale the test can show nothing and is skipped rather than passed.
        if (!locale.active())
            QSKIP("no C locale with a decimal comma is installed");
        text = FloatSpinText(0.5L);
        // The rounded-down case from spinFieldText_data, so the rounding step is also run under
        // the comma locale.
        small = FloatSpinText(0.0081920444091L);
        // A point and an exponent read while the C library expects a comma.
        point = FloatSpinValue(QStringLiteral("2.5E-300"));
        // The comma text is still no number and reads as 0, as in spinFieldReading_data's "1,5"
        // row.
        comma = FloatSpinValue(QStringLiteral("2,5"));
    }
    QCOMPARE(text, QStringLiteral("0.500000000000"));
    QCOMPARE(small, QStringLiteral("0.008192044409"));
    QCOMPARE(point, 2.5E-300L);
    QCOMPARE(comma, 0.0L);
}

void TestWaveform::defaultHarmonics()
{
    const Run run = autoscaled(kDefaults, 0);
    // 4095 divided by the peak magnitude of the default sum, shown with twelve decimals; at scale
    // 1 that peak reads 4998 (unscaledHarmonicsOverflow).
    QCOMPARE(run.scaleText, QStringLiteral("0.819204440910"));
    QVERIFY(!run.overflow);
    // The indexes mirror about the table's middle: 910 and 7281 sum to 8191, and 2048 and 6144 sum
    // to 8192.
    const int indexes[] = {0, 1, 2, 910, 2048, 4096, 6144, 7281, 8191};
    // Entries 910 and 7281 are the peaks at 4095; entry 4096, half a period, reads 1 rather than
    // 0.
    const int expected[] = {0, 7, 15, 4095, 3354, 1, 3354, 4095, 0};
    // Nine entries, the length of both arrays.
    for (int k = 0; k < 9; ++k)
        QCOMPARE(run.table.RamValues[indexes[k]], expected[k]);
    // With offset 0 the RAM column keeps only the magnitude: entries 6144 and 7281 read 3354 and
    // 4095 there.
    QCOMPARE(run.table.SignedValues[6144], -3354);
    QCOMPARE(run.table.SignedValues[7281], -4095);
}

void TestWaveform::autoscaleAsShown_data()
{
    QTest::addColumn<long double>("amplitudes"); // times the defaults
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("peak"); // at entries 910 and 7281 (negative there)

    QTest::newRow("1/0.5/0.25") << 1.0L << QStringLiteral("0.819204440910") << 4095;
    // 4095 / M = 0.00819204440909723...: twelve decimals round it down, and the peaks stay below 4095.
    QTest::newRow("100/50/25") << 100.0L << QStringLiteral("0.008192044409") << 4094;
    // 4095 / (1000·M) = 0.000819204440909…: twelve decimals round it up to …441, and the peak
    // reaches 4095 without overflow.
    QTest::newRow("1000/500/250") << 1000.0L << QStringLiteral("0.000819204441") << 4095;
    // 0.000000819204440909… keeps only six significant digits at twelve decimals and rounds down,
    // so the peak falls to 4094.
    QTest::newRow("1E6 times") << 1E6L << QStringLiteral("0.000000819204") << 4094;
    // 819.204440909… has three integer digits, so its twelve significant digits end at
    // 819.204440910, rounded up; the peak is 4095.
    QTest::newRow("1E-3 times") << 1E-3L << QStringLiteral("819.204440910000") << 4095;
}

void TestWaveform::autoscaleAsShown()
{
    QFETCH(long double, amplitudes);
    QFETCH(int, peak);
    // Every row uses offset 0, so the RAM column is the magnitude of the signed one.
    const Run run = autoscaled(defaultsTimes(amplitudes), 0);
    QTEST(run.scaleText, "scale");
    QVERIFY(!run.overflow);
    QCOMPARE(run.table.RamValues[910], peak);
    QCOMPARE(run.table.SignedValues[7281], -peak);
    QCOMPARE(run.table.RamValues[7281], peak);
    // The maximum over the whole RAM column equals the peak at 910, so no other entry exceeds it.
    QCOMPARE(*std::max_element(run.table.RamValues.begin(), run.table.RamValues.end()), peak);
}

void TestWaveform::unscaledHarmonicsOverflow()
{
    WaveTable table;
    // At scale 1 the default sum goes in unscaled; its peak 4998 exceeds 4095, so the call reports
    // overflow.
    QVERIFY(ScaleHarmonics(HarmonicSum(kDefaults), 0, 1, table));
    QCOMPARE(*std::max_element(table.RamValues.begin(), table.RamValues.end()), 4998);
}

void TestWaveform::offsetAddsToMagnitude()
{
    const Run negative = autoscaled(kDefaults, -100);
    // Offset -100 lowers the factor from 0.819204440910 to 0.784359267229.
    QCOMPARE(negative.scaleText, QStringLiteral("0.784359267229"));
    QVERIFY(!negative.overflow);
    // The peak reaches only 3916, and 222 RAM entries are negative.
    QCOMPARE(*std::max_element(negative.table.RamValues.begin(), negative.table.RamValues.end()), 3916);
    QCOMPARE(std::count_if(negative.table.RamValues.begin(), negative.table.RamValues.end(),
                           [](int32_t v) { return v < 0; }),
             222);
    // Entry 0, where every sine is 0, holds the offset itself.
    QCOMPARE(negative.table.RamValues[0], -100);

    // One harmonic of amplitude 1 at frequency 1, lifted by 2048.
    const Run lifted = autoscaled({{{false, 1, 1}, {false, 0, 2}, {false, 0, 4}}}, 2048);
    QCOMPARE(lifted.scaleText, QStringLiteral("1.000000009190"));
    // The values run from the offset 2048 at entry 0 up to 4094, and no entry falls below the
    // offset.
    QCOMPARE(lifted.table.RamValues[0], 2048);
    QCOMPARE(*std::max_element(lifted.table.RamValues.begin(), lifted.table.RamValues.end()), 4094);
    QCOMPARE(*std::min_element(lifted.table.RamValues.begin(), lifted.table.RamValues.end()), 2048);
}

void TestWaveform::mathErrorsOfHarmonics()
{
    // Nothing to scale: 4095 / 0.
    QVERIFY_THROWS_EXCEPTION(EMathError,
                             AutoscaleFactor(AutoscaleMaximum(HarmonicSum({{{false, 0, 1}, {}, {}}}), 0)));
    // 77 marks the entries that the run never reached.
    WaveTable table;
    table.RamValues.fill(77);
    // Scale 1e30 throws EMathError partway through the table, not an overflow result.
    QVERIFY_THROWS_EXCEPTION(EMathError, ScaleHarmonics(HarmonicSum(kDefaults), 0, 1e30L, table));
    QCOMPARE(table.RamValues[0], 0); // sin(0) scales to 0 before the run stops
    // Entry 8000 was not reached: the run stops at the error and leaves later entries as they
    // were.
    QCOMPARE(table.RamValues[8000], 77);
}

void TestWaveform::overflowOfHarmonics_data()
{
    QTest::addColumn<Harmonics>("harmonics");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("scale"); // as the Scale field reads it
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("signedValue");
    QTest::addColumn<int>("ramValue");

    QTest::newRow("defaults autoscaled")
        << kDefaults << 0 << QStringLiteral("0.819204440910") << false << 7281 << -4095 << 4095;
    // At scale 1 the constant sum is 4095 at entry 0, the largest value that fits.
    QTest::newRow("at the limit") << kConstantOne << 0 << QStringLiteral("1") << false << 0 << 4095 << 4095;
    // 4095 × 1.0003 = 4096.2, stored as 4096: one above 12 bits, so the call reports overflow.
    QTest::newRow("one over") << kConstantOne << 0 << QStringLiteral("1.0003") << true << 0 << 4096 << 4096;
    QTest::newRow("offset keeps it in")
        << kConstantOne << -100 << QStringLiteral("1") << false << 0 << 4095 << 4095;
    QTest::newRow("negative offset stays")
        << kConstantOne << -100 << QStringLiteral("0") << false << 0 << -100 << -100;
    // 4095 * 2^32: the low 32 bits are 0, the value is far beyond 12 bits.
    QTest::newRow("wraps to zero")
        << kConstantOne << 0 << QStringLiteral("4294967296") << true << 0 << 0 << 0;
    // v = -2^31, whose magnitude in 32 bits is -2^31 again.
    const int low = int(4094 - 2147483648LL);
    QTest::newRow("magnitude of -2^31")
        << kConstantMinusOne << 4094 << QStringLiteral("2147483648") << true << 0 << low << low;
}

void TestWaveform::overflowOfHarmonics()
{
    QFETCH(Harmonics, harmonics);
    QFETCH(int, offset);
    QFETCH(QString, scale);
    QFETCH(int, index);
    WaveTable table;
    // The scale comes from its text through FloatSpinValue, as the Scale field reads it, so
    // "1.0003" and "2147483648" are exactly the values the rows name.
    QTEST(ScaleHarmonics(HarmonicSum(harmonics), offset, FloatSpinValue(scale), table), "overflow");
    QTEST(int(table.SignedValues[index]), "signedValue");
    QTEST(int(table.RamValues[index]), "ramValue");
}

void TestWaveform::expressionTables_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("signedValue");
    QTest::addColumn<int>("ramValue");

    // x runs over the entry indexes: at 8191 the value 8191 is above 4095 and overflows.
    QTest::newRow("x") << QStringLiteral("x") << true << 8191 << 8191 << 8191;
    // 8191/2 = 4095.5 is stored as 4095, which just fits.
    QTest::newRow("x/2") << QStringLiteral("x/2") << false << 8191 << 4095 << 4095;
    // 3/2 = 1.5 is stored as 1.
    QTest::newRow("x/2 small") << QStringLiteral("x/2") << false << 3 << 1 << 1;
    // -8191/4 = -2047.75 becomes -2047, toward zero rather than down, and the RAM column keeps its
    // magnitude 2047.
    QTest::newRow("0-x/4") << QStringLiteral("0-x/4") << false << 8191 << -2047 << 2047;
    QTest::newRow("4095") << QStringLiteral("4095") << false << 0 << 4095 << 4095;
    QTest::newRow("-4095") << QStringLiteral("-4095") << false << 0 << -4095 << 4095;
    // The magnitude 4096 is one above 12 bits, so this overflows; the signed column keeps -4096.
    QTest::newRow("-4096") << QStringLiteral("-4096") << true << 0 << -4096 << 4096;
    // 2^31 and -2^31 keep the low 32 bits -2^31, whose magnitude wraps to itself.
    QTest::newRow("2147483648") << QStringLiteral("2147483648") << true << 0 << INT32_MIN << INT32_MIN;
    // $80000000 is the hexadecimal literal for 2^31, the same value as the row above.
    QTest::newRow("$80000000") << QStringLiteral("$80000000") << true << 0 << INT32_MIN << INT32_MIN;
    QTest::newRow("0-2147483648") << QStringLiteral("0-2147483648") << true << 0 << INT32_MIN << INT32_MIN;
    // 2^32 more than x/2: the same low 32 bits, still an overflow.
    QTest::newRow("4294967296+x/2") << QStringLiteral("4294967296+x/2") << true << 8191 << 4095 << 4095;
}

void TestWaveform::expressionTables()
{
    QFETCH(QString, expression);
    QFETCH(int, index);
    WaveTable table;
    // The expression is prepared once and then evaluated for every entry; the return value is the
    // overflow flag.
    QTEST(EvaluateExpressionTable(PrepareExpression(expression), table), "overflow");
    QTEST(int(table.SignedValues[index]), "signedValue");
    QTEST(int(table.RamValues[index]), "ramValue");
}

void TestWaveform::expressionErrorsKeepEarlierPoints()
{
    WaveTable table;
    table.RamValues.fill(77);
    // 1/(x-5) divides by zero at x = 5 and throws EMathError.
    QVERIFY_THROWS_EXCEPTION(EMathError, EvaluateExpressionTable(PrepareExpression(QStringLiteral("1/(x-5)")), table));
    QCOMPARE(table.RamValues[4], 1); // 1/(4-5) = -1
    // Entry 5 still holds the marker: the error stops the run at the failing entry.
    QCOMPARE(table.RamValues[5], 77);

    table.RamValues.fill(77);
    try {
        // Either PrepareExpression or the evaluation may throw; QFAIL catches the case where
        // neither does.
        EvaluateExpressionTable(PrepareExpression(QString()), table);
        QFAIL("an empty expression evaluated");
    } catch (const EParseError &e) {
        // what() carries the message as UTF-8 text.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Syntax error in the expression!"));
    }
    // The parse error leaves every entry untouched, entry 0 included.
    QCOMPARE(table.RamValues[0], 77);
}

void TestWaveform::plotOfEmptyTable()
{
    const WaveTable zeros;
    // A 519 × 261 drawing area; the curve has one point more than the table has entries.
    const QList<QPoint> table = TableCurve(zeros, 519, 261);
    QCOMPARE(table.size(), 8193);
    // The first point sits at mid-height, 261/2 = 130, ahead of the entries.
    QCOMPARE(table[0], QPoint(0, 130));
    // Point k+1 is entry k, at x = k·519/8191 and y = 261 − value·261/4095, so a zero value lies
    // on the bottom edge.
    QCOMPARE(table[1], QPoint(0, 261));
    QCOMPARE(table.last(), QPoint(519, 261));
    // Every point of an all-zero phase plot lies at the centre, (519/2, 261/2) = (259, 130).
    const QList<QPoint> phase = PhaseCurve(zeros, 519, 261);
    QVERIFY(std::all_of(phase.begin(), phase.end(), [](QPoint p) { return p == QPoint(259, 130); }));
    // A flat table gives angle 0 throughout, drawn on the bottom edge.
    const QList<QPoint> angle = AngleCurve(zeros, 519, 261);
    QVERIFY(std::all_of(angle.begin(), angle.end(), [](QPoint p) { return p.y() == 261; }));
}

void TestWaveform::plotOfSineTable()
{
    WaveTable table;
    // One sine period over the table with amplitude 2047, written to both columns so that either
    // one gives the same curve.
    for (int i = 0; i < WavePoints; ++i)
        table.SignedValues[i] = table.RamValues[i] = int32_t(2047 * sinl(2 * Pi * i / 8192));
    const QList<QPoint> table2 = TableCurve(table, 519, 261);
    // Point 2049 is entry 2048, the sine's crest 2047: x = 2048·519/8191 and y = 261 −
    // 2047·261/4095.
    QCOMPARE(table2[2049], QPoint(2048 * 519 / 8191, 261 - 2047 * 261 / 4095));
    // Quarter-period pairs trace a circle: sin against cos.
    const QList<QPoint> phase = PhaseCurve(table, 519, 261);
    // Entry 0 is 0 and entry 2048 is 2047, so x stays at the centre 259 and y rises by
    // 2047·261/8191.
    QCOMPARE(phase[0], QPoint(259, 130 - 2047 * 261 / 8191));
    // The angle rises from 0 to 2 once per period.
    const QList<QPoint> angle = AngleCurve(table, 519, 261);
    QCOMPARE(angle[0].y(), 261);
    // Near entry 4000, about half a period, the curve must have climbed more than 120 of the 261
    // pixels.
    QVERIFY(angle[4000].y() < 261 - 120);
}
