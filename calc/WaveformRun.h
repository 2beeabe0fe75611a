// One run of the waveform calculator as its two buttons start it: the harmonics with autoscale
// or a given scale, or an expression f(x); the table it fills and what the user is told.
#pragma once

#include "calc/Waveform.h"

#include <QString>

// Shown when a value of the table does not fit in 12 bits; the table is then not handed over.
QString OverflowMessage();

// Autoscale's factor 4095 / M as the scale field shows it, rounded to 12 significant digits and
// then to 12 decimals: the scale a run with autoscale uses. Throws EMathError when M is 0.
long double ShownAutoscale(const std::vector<long double> &sum, int32_t offset);

// What became of a run.
struct WaveRunOutcome {
    bool overflow = false;
    QString error; // a bad expression's message

    bool fits() const { return !overflow && error.isEmpty(); }
    // The message for the user: the expression's error, the overflow, or none.
    QString message() const;
};

// Fills table from the expression as typed; an expression the evaluator refuses gives its
// message ("Syntax error in the expression!" where the evaluator has no words of its own).
WaveRunOutcome RunExpression(const QString &expression, WaveTable &table);
