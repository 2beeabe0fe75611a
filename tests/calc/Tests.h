/*
 * Declares the QtTest classes whose private slots are the test functions; QTest runs them in
 * declaration order, and a slot ending in _data fills the rows for the slot of the same name
 * without the suffix.
 */
#pragma once

#include <QObject>

/* The evaluator's test slots; groupEnds, literalUnderCommaLocale and the last three take no data
   rows. */
class TestEvaluator : public QObject {
    Q_OBJECT
private slots:
    void preparation_data();
    void preparation();
    void splitPoints_data();
    void splitPoints();
    void groupEnds();
    void workedExamples_data();
    void workedExamples();
    void readingRules_data();
    void readingRules();
    void functionsAndPower_data();
    void functionsAndPower();
    void mathErrors_data();
    void mathErrors();
    void extendedPrecision_data();
    void extendedPrecision();
    void literalRange_data();
    void literalRange();
    void literalUnderCommaLocale();
    void errorOrder_data();
    void errorOrder();
    void nestingBound_data();
    void nestingBound();
    void stepsOnWholeTexts();
    void xIsReadAtEveryEvaluation();
    void compiledOnceForEveryX();
};

/* QTest runs these in the order declared here, so mathErrorsOfHarmonics runs after
   overflowOfHarmonics, not in the order of the definitions. */
class TestWaveform : public QObject {
    Q_OBJECT
private slots:
    void spinFieldText_data();
    void spinFieldText();
    void spinFieldReading_data();
    void spinFieldReading();
    void spinFieldIgnoresCLocale();
    void defaultHarmonics();
    void autoscaleAsShown_data();
    void autoscaleAsShown();
    void unscaledHarmonicsOverflow();
    void offsetAddsToMagnitude();
    void overflowOfHarmonics_data();
    void overflowOfHarmonics();
    void mathErrorsOfHarmonics();
    void expressionTables_data();
    void expressionTables();
    void expressionErrorsKeepEarlierPoints();
    void plotOfEmptyTable();
    void plotOfSineTable();
};
