// The failures of the expression evaluator and their texts, shown to the user as they are.
#pragma once

#include "text/Eval836Utils.h"

#include <stdexcept>

// A text the evaluator cannot read; the message is one of its six texts.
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

// The parse errors' texts as users know them, spelling included.
inline constexpr char SyntaxErrorText[] = "Syntax error in the expression!";
inline constexpr char MissingParenthesisText[] = "Missing \")\" in the expression!";
inline constexpr char IllegalConstantText[] = "Illegal constant in the epression!";
inline constexpr char UnknownVariableText[] = "Unknown variable (use \"x\" as the independent variable).";
inline constexpr char UnknownFunctionText[] = "Unknown numerical function used in the expression!";
inline constexpr char InvalidOperatorText[] = "Invalid numerical operater used in the expression!";

// The texts of the math errors.
inline constexpr char DivisionByZeroText[] = "Division by zero.";
inline constexpr char OverflowText[] = "Floating point overflow.";
inline constexpr char InvalidOperationText[] = "Invalid floating point operation.";
