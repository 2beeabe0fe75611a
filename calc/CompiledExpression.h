// A prepared text compiled once, by the evaluator's splitting rules, into a linear program that
// is then run for every x with a stack of values. The program keeps the order in which splitting
// the text evaluates it: a part's left side before its right side and before its operator, a
// function's argument before the function. Where that evaluation fails on the text itself (a parse
// error, a number that does not convert or overflows), the program ends in that failure, at the
// place the evaluation would raise it, so a math error of an earlier step still comes first.
#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

class CompiledExpression {
public:
    // Which step of the evaluation the whole text is taken as: the text itself, or the operator,
    // function call or operand that the splitting would find there.
    enum class Entry { Expression, Operator, Function, Operand };

    // Nested groups and function calls deeper than this fail with the syntax message; operators
    // add no depth, so a chain of terms of any length compiles.
    static constexpr int MaxNesting = 10000;

    explicit CompiledExpression(QStringView prepared) : CompiledExpression(prepared, Entry::Expression, 0) {}
    // at: the 0-based position of the operator, or of the "(" of the function call.
    CompiledExpression(QStringView prepared, Entry entry, int at);

    // The value for x, or the first error the evaluation meets: EParseError, EConvertError or
    // EMathError.
    long double Value(long double x) const;

private:
    friend class ExpressionCompiler;

    // The value on top of the stack is held apart from those below it. A leaf (a constant or x)
    // beside an operator is taken into the operator's step instead of being pushed; a leaf cannot
    // fail, so this changes neither a value nor which error comes first.
    enum class Step : uint8_t {
        // push a value
        Constant,
        X,
        NegatedX,
        // push x with the next constant
        PushXAddConstant,
        PushXSubtractConstant,
        PushXMultiplyConstant,
        PushXDivideConstant,
        PushXPowerConstant,
        // push the next constant with x
        PushConstantAddX,
        PushConstantSubtractX,
        PushConstantMultiplyX,
        PushConstantDivideX,
        PushConstantPowerX,
        // the value below the top with the top
        Add,
        Subtract,
        Multiply,
        Divide,
        Power,
        // the top with the next constant
        AddConstant,
        SubtractConstant,
        MultiplyConstant,
        DivideConstant,
        PowerConstant,
        // the next constant with the top
        ConstantAdd,
        ConstantSubtract,
        ConstantMultiply,
        ConstantDivide,
        ConstantPower,
        // the top with x
        AddX,
        SubtractX,
        MultiplyX,
        DivideX,
        PowerX,
        // x with the top
        XAdd,
        XSubtract,
        XMultiply,
        XDivide,
        XPower,
        // a function of the top, in the order of the function names
        Sin,
        Cos,
        Tan,
        Asin,
        Acos,
        Atan,
        Log,
        Ln,
        Exp,
        Sqrt,
        Round,
        Int,
        Abs,
        Sign,
        Deg,
        Rad,
    };

    enum class Failure : uint8_t { None, Parse, Convert, Math };

    template <bool Checking>
    long double run(long double x) const;
    static long double functionValue(Step function, long double v);
    [[noreturn]] void raise() const;

    std::vector<Step> m_steps;
    std::vector<long double> m_constants; // in the order the steps take them
    int m_stackSize = 0;                  // the most values on the stack at once
    Failure m_failure = Failure::None; // raised after the last step
    std::string m_message;
};
