#pragma once

#include <QObject>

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
    void nestingBound_data();
    void nestingBound();
    void xIsReadAtEveryEvaluation();
};

class TestWaveform : public QObject {
    Q_OBJECT
private slots:
    void spinFieldText();
    void defaultHarmonics();
    void unscaledHarmonicsOverflow();
    void offsetAddsToMagnitude();
    void mathErrorsOfHarmonics();
    void expressionTables();
    void expressionErrorsKeepEarlierPoints();
    void plotOfEmptyTable();
    void plotOfSineTable();
};
