#include "Tests.h"

#include "calc/Evaluator.h"
#include "calc/Waveform.h"
#include "widgets/FloatSpinText.h"

#include <QTest>
#include <algorithm>

namespace {

const std::array<Harmonic, 3> kDefaults{{{false, 1, 1}, {false, 0.5L, 2}, {false, 0.25L, 4}}};

// The harmonics run as the window does it: autoscale into the Scale field, read it back.
struct Run {
    QString scaleText;
    WaveTable table;
    bool overflow = false;
};

Run autoscaled(const std::array<Harmonic, 3> &harmonics, int32_t offset)
{
    Run run;
    const std::vector<long double> sum = HarmonicSum(harmonics);
    run.scaleText = FloatSpinText(AutoscaleFactor(AutoscaleMaximum(sum, offset)));
    run.overflow = ScaleHarmonics(sum, offset, FloatSpinValue(run.scaleText), run.table);
    return run;
}

} // namespace

void TestWaveform::spinFieldText()
{
    QCOMPARE(FloatSpinText(1), QStringLiteral("1.000000000000"));
    QCOMPARE(FloatSpinText(0.25L), QStringLiteral("0.250000000000"));
    QCOMPARE(FloatSpinText(2.0L / 3), QStringLiteral("0.666666666667"));
    QCOMPARE(FloatSpinText(12345.6789L), QStringLiteral("12345.678900000000"));
    QCOMPARE(FloatSpinText(-2), QStringLiteral("-2.000000000000"));
    QCOMPARE(FloatSpinValue(QStringLiteral("0.5")), 0.5L);
    QCOMPARE(FloatSpinValue(QStringLiteral(" 2.5 ")), 2.5L);
    for (const char *notNumber : {"", "abc", "1,5", "1.5x", "nan", "inf", "-"})
        QCOMPARE(FloatSpinValue(QString::fromLatin1(notNumber)), 0.0L);
}

void TestWaveform::defaultHarmonics()
{
    const Run run = autoscaled(kDefaults, 0);
    QCOMPARE(run.scaleText, QStringLiteral("0.819204440910"));
    QVERIFY(!run.overflow);
    const int indexes[] = {0, 1, 2, 910, 2048, 4096, 6144, 7281, 8191};
    const int expected[] = {0, 7, 15, 4095, 3354, 1, 3354, 4095, 0};
    for (int k = 0; k < 9; ++k)
        QCOMPARE(run.table.RamValues[indexes[k]], expected[k]);
    QCOMPARE(run.table.SignedValues[6144], -3354);
    QCOMPARE(run.table.SignedValues[7281], -4095);
}

void TestWaveform::unscaledHarmonicsOverflow()
{
    WaveTable table;
    QVERIFY(ScaleHarmonics(HarmonicSum(kDefaults), 0, 1, table));
    QCOMPARE(*std::max_element(table.RamValues.begin(), table.RamValues.end()), 4998);
}

void TestWaveform::offsetAddsToMagnitude()
{
    const Run negative = autoscaled(kDefaults, -100);
    QCOMPARE(negative.scaleText, QStringLiteral("0.784359267229"));
    QVERIFY(!negative.overflow);
    QCOMPARE(*std::max_element(negative.table.RamValues.begin(), negative.table.RamValues.end()), 3916);
    QCOMPARE(std::count_if(negative.table.RamValues.begin(), negative.table.RamValues.end(),
                           [](int32_t v) { return v < 0; }),
             222);
    QCOMPARE(negative.table.RamValues[0], -100);

    const Run lifted = autoscaled({{{false, 1, 1}, {false, 0, 2}, {false, 0, 4}}}, 2048);
    QCOMPARE(lifted.scaleText, QStringLiteral("1.000000009190"));
    QCOMPARE(lifted.table.RamValues[0], 2048);
    QCOMPARE(*std::max_element(lifted.table.RamValues.begin(), lifted.table.RamValues.end()), 4094);
    QCOMPARE(*std::min_element(lifted.table.RamValues.begin(), lifted.table.RamValues.end()), 2048);
}

void TestWaveform::mathErrorsOfHarmonics()
{
    // Nothing to scale: 4095 / 0.
    QVERIFY_THROWS_EXCEPTION(EMathError,
                             AutoscaleFactor(AutoscaleMaximum(HarmonicSum({{{false, 0, 1}, {}, {}}}), 0)));
    WaveTable table;
    table.RamValues.fill(77);
    QVERIFY_THROWS_EXCEPTION(EMathError, ScaleHarmonics(HarmonicSum(kDefaults), 0, 1e30L, table));
    QCOMPARE(table.RamValues[0], 0); // sin(0) scales to 0 before the run stops
    QCOMPARE(table.RamValues[8000], 77);
}

void TestWaveform::expressionTables()
{
    WaveTable table;
    QVERIFY(EvaluateExpressionTable(PrepareExpression(QStringLiteral("x")), table));
    QCOMPARE(table.RamValues[4095], 4095);
    QCOMPARE(table.RamValues[8191], 8191);

    QVERIFY(!EvaluateExpressionTable(PrepareExpression(QStringLiteral("x/2")), table));
    QCOMPARE(table.RamValues[8191], 4095);
    QCOMPARE(table.RamValues[3], 1);

    QVERIFY(!EvaluateExpressionTable(PrepareExpression(QStringLiteral("0-x/4")), table));
    QCOMPARE(table.SignedValues[8191], -2047);
    QCOMPARE(table.RamValues[8191], 2047);
}

void TestWaveform::expressionErrorsKeepEarlierPoints()
{
    WaveTable table;
    table.RamValues.fill(77);
    QVERIFY_THROWS_EXCEPTION(EMathError, EvaluateExpressionTable(PrepareExpression(QStringLiteral("1/(x-5)")), table));
    QCOMPARE(table.RamValues[4], 1); // 1/(4-5) = -1
    QCOMPARE(table.RamValues[5], 77);

    table.RamValues.fill(77);
    try {
        EvaluateExpressionTable(PrepareExpression(QString()), table);
        QFAIL("an empty expression evaluated");
    } catch (const EParseError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Syntax error in the expression!"));
    }
    QCOMPARE(table.RamValues[0], 77);
}

void TestWaveform::plotOfEmptyTable()
{
    const WaveTable zeros;
    const QList<QPoint> table = TableCurve(zeros, 519, 261);
    QCOMPARE(table.size(), 8193);
    QCOMPARE(table[0], QPoint(0, 130));
    QCOMPARE(table[1], QPoint(0, 261));
    QCOMPARE(table.last(), QPoint(519, 261));
    const QList<QPoint> phase = PhaseCurve(zeros, 519, 261);
    QVERIFY(std::all_of(phase.begin(), phase.end(), [](QPoint p) { return p == QPoint(259, 130); }));
    const QList<QPoint> angle = AngleCurve(zeros, 519, 261);
    QVERIFY(std::all_of(angle.begin(), angle.end(), [](QPoint p) { return p.y() == 261; }));
}

void TestWaveform::plotOfSineTable()
{
    WaveTable table;
    for (int i = 0; i < WavePoints; ++i)
        table.SignedValues[i] = table.RamValues[i] = int32_t(2047 * sinl(2 * M_PIl * i / 8192));
    const QList<QPoint> table2 = TableCurve(table, 519, 261);
    QCOMPARE(table2[2049], QPoint(2048 * 519 / 8191, 261 - 2047 * 261 / 4095));
    // Quarter-period pairs trace a circle: sin against cos.
    const QList<QPoint> phase = PhaseCurve(table, 519, 261);
    QCOMPARE(phase[0], QPoint(259, 130 - 2047 * 261 / 8191));
    // The angle rises from 0 to 2 once per period.
    const QList<QPoint> angle = AngleCurve(table, 519, 261);
    QCOMPARE(angle[0].y(), 261);
    QVERIFY(angle[4000].y() < 261 - 120);
}
