// The expression evaluator of the waveform calculator: the value of a formula f(x) typed by the
// user, worked out on the text itself for every x by splitting it at an operator, a parenthesised
// group or a function call. The splitting rules fix an unusual precedence: "+" splits before "-",
// then "*", "/", "^", and operators of one kind associate to the right (2-x-1 is 2-(x-1)).
#pragma once

#include "widgets/Eval836Utils.h"

#include <QString>
#include <QStringView>
#include <limits>
#include <stdexcept>

// The calculator works in the x87 extended format; a plain double would change its results.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must have a 64-bit mantissa");

// A text the evaluator cannot read; the message is one of its six texts, shown to the user as is.
class EParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Division by zero, overflow or an invalid operation, raised at the operation that produced the
// infinity or not-a-number, so a later step can never hide it (1/(1/0) fails).
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of the math errors.
inline constexpr char DivisionByZeroText[] = "Division by zero.";
inline constexpr char OverflowText[] = "Floating point overflow.";
inline constexpr char InvalidOperationText[] = "Invalid floating point operation.";

// Deletes every blank (character 32); tabs and other characters stay.
QString RemoveBlanks(const QString &text);

// The text as the evaluator reads it: without blanks, the letters a to z in upper case (no other
// character changes, so the length stays). Done once per run, not per x.
QString PrepareExpression(const QString &text);

// Evaluates a prepared text for the current x. A number that does not convert throws EConvertError
// (the caller shows it as a syntax error), a parse error EParseError, a math error EMathError.
class Evaluator {
public:
    // Nested parts deeper than this are refused as a syntax error rather than exhausting the stack.
    static constexpr int MaxDepth = 1000;

    long double XValue = 0;

    long double Evaluate(const QString &s) const;

    // The steps of Evaluate; positions are 1-based, 0 means "none".
    int MatchParenthesis(const QString &s, int a) const;
    int FindOperator(const QString &s, int limit) const;
    long double EvaluateOperator(const QString &s, int p) const;
    long double EvaluateFunction(const QString &s, int a) const;
    long double EvaluateOperand(const QString &s) const;

private:
    long double Evaluate(QStringView s, int depth) const;
    long double EvaluateOperator(QStringView s, int p, int depth) const;
    long double EvaluateFunction(QStringView s, int a, int depth) const;
    long double EvaluateOperand(QStringView s) const;
};
