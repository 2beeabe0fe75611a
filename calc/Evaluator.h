// The expression evaluator of the waveform calculator: the value of a formula f(x) typed by the
// user. The text is split at an operator, a parenthesised group or a function call, and each part
// again; the splitting rules fix an unusual precedence: "+" splits before "-", then "*", "/", "^",
// and operators of one kind associate to the right (2-x-1 is 2-(x-1)). The splitting is done once
// per text (CompiledExpression); the result is then evaluated for every x.
#pragma once

#include "calc/CompiledExpression.h"
#include "calc/ExpressionErrors.h"

#include <QString>
#include <limits>

// The calculator works in the x87 extended format; a plain double would change its results.
// g++ has it as long double on Linux and, with Qt's MinGW kit, on Windows; MSVC has not.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the calculator needs long double with a 64-bit mantissa (x87 extended, as g++ and MinGW "
              "have it); MSVC's long double has 53 bits, so MSVC is not supported");

// Deletes every blank (character 32); tabs and other characters stay.
QString RemoveBlanks(const QString &text);

// The text as the evaluator reads it: without blanks, the letters a to z in upper case (no other
// character changes, so the length stays). Done once per run, not per x.
QString PrepareExpression(const QString &text);

// Evaluates a prepared text for the current x. A number that does not convert throws EConvertError
// (the caller shows it as a syntax error), a parse error EParseError, a math error EMathError.
class Evaluator {
public:
    // Groups and function calls nested deeper than this are refused as a syntax error.
    static constexpr int MaxDepth = CompiledExpression::MaxNesting;

    long double XValue = 0;

    // Compiles s and evaluates it; to evaluate one text for many x, compile it once and use the
    // overload below.
    long double Evaluate(const QString &s) const;
    long double Evaluate(const CompiledExpression &expression) const { return expression.Value(XValue); }

    // The steps of Evaluate, each on a whole text; positions are 1-based, 0 means "none".
    // a: the position of a "("; the ")" that closes it, or EParseError.
    int MatchParenthesis(const QString &s, int a) const;
    int FindOperator(const QString &s, int limit) const;
    long double EvaluateOperator(const QString &s, int p) const;
    long double EvaluateFunction(const QString &s, int a) const;
    long double EvaluateOperand(const QString &s) const;
};
