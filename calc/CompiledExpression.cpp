#include "calc/CompiledExpression.h"

#include "calc/ExpressionArithmetic.h"

#include <QVarLengthArray>
#include <cfenv>
#include <cmath>

namespace {

// The four basic operations, with every result checked, or as the plain operation for the
// unchecked run.
template <bool Checking>
long double add(long double left, long double right)
{
    return Checking ? Checked(left + right) : left + right;
}

template <bool Checking>
long double subtract(long double left, long double right)
{
    return Checking ? Checked(left - right) : left - right;
}

template <bool Checking>
long double multiply(long double left, long double right)
{
    return Checking ? Checked(left * right) : left * right;
}

template <bool Checking>
long double divide(long double left, long double right)
{
    return Checking ? Checked(left / NonZero(right)) : left / right;
}

// The flags an overflow, a division by zero and an invalid operation set.
constexpr int MathErrorFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

} // namespace

long double CompiledExpression::functionValue(Step function, long double v)
{
    switch (function) {
    case Step::Sin:
        return sinl(v);
    case Step::Cos:
        return cosl(v);
    case Step::Tan:
        return tanl(v);
    // Outside -1..1 the square roots are of a negative number: an invalid operation.
    case Step::Asin:
        return atan2l(v, sqrtl(1 - v * v));
    case Step::Acos:
        return atan2l(sqrtl((1 + v) * (1 - v)), v);
    case Step::Atan:
        return atanl(v);
    case Step::Log:
        return log10l(NonZero(v));
    case Step::Ln:
        return logl(NonZero(v));
    case Step::Exp:
        return expl(v);
    case Step::Sqrt:
        return sqrtl(v);
    case Step::Round:
        // The FPU's default rounding: halves to even. rintl gives nearbyintl's value in one instruction.
        return InInt64Range(rintl(v));
    case Step::Int:
        return InInt64Range(truncl(v));
    case Step::Abs:
        return fabsl(v);
    case Step::Sign: {
        // Judged as a double, so a value too small for a double has no sign.
        const double rounded = double(v);
        if (std::isinf(rounded))
            throw EMathError(OverflowText);
        return (rounded > 0) - (rounded < 0);
    }
    case Step::Deg:
        return v * 57.29577951308232L;
    case Step::Rad:
        return v * 0.017453292519943295L;
    default:
        throw std::logic_error("not a function step");
    }
}

// A finite x and finite constants keep every value finite, unless an operation overflows,
// divides by zero or is invalid; each of those sets its flag in the floating-point unit. So the
// program runs first without checking the basic operations (the functions and powers check
// themselves), and only when a flag is set or a check throws does it run again with every result
// checked, which raises the first error at its place. Both runs compute the same values.
long double CompiledExpression::Value(long double x) const
{
    long double value = 0;
    bool clean = false;
    if (std::isfinite(x)) {
        if (std::fetestexcept(MathErrorFlags)) // reading them is cheaper than clearing
            std::feclearexcept(MathErrorFlags);
        try {
            value = run<false>(x);
            clean = !std::fetestexcept(MathErrorFlags);
        } catch (const EMathError &) {
        }
    }
    if (!clean)
        value = run<true>(x);
    if (m_failure != Failure::None)
        raise();
    return value;
}

// Not inlined, so that no operation of the run can be moved past the test of the flags.
template <bool Checking>
[[gnu::noinline]] long double CompiledExpression::run(long double x) const
{
    QVarLengthArray<long double, 32> below(m_stackSize);
    long double *next = below.data(); // where the top goes when a value is pushed
    long double top = 0;
    const long double *constant = m_constants.data();
    for (const Step step : m_steps) {
        switch (step) {
        case Step::Constant:
            *next++ = top;
            top = *constant++;
            break;
        case Step::X:
            *next++ = top;
            top = x;
            break;
        case Step::NegatedX:
            *next++ = top;
            top = -x;
            break;

        case Step::PushXAddConstant:
            *next++ = top;
            top = add<Checking>(x, *constant++);
            break;
        case Step::PushXSubtractConstant:
            *next++ = top;
            top = subtract<Checking>(x, *constant++);
            break;
        case Step::PushXMultiplyConstant:
            *next++ = top;
            top = multiply<Checking>(x, *constant++);
            break;
        case Step::PushXDivideConstant:
            *next++ = top;
            top = divide<Checking>(x, *constant++);
            break;
        case Step::PushXPowerConstant:
            *next++ = top;
            top = Power(x, *constant++);
            break;

        case Step::PushConstantAddX:
            *next++ = top;
            top = add<Checking>(*constant++, x);
            break;
        case Step::PushConstantSubtractX:
            *next++ = top;
            top = subtract<Checking>(*constant++, x);
            break;
        case Step::PushConstantMultiplyX:
            *next++ = top;
            top = multiply<Checking>(*constant++, x);
            break;
        case Step::PushConstantDivideX:
            *next++ = top;
            top = divide<Checking>(*constant++, x);
            break;
        case Step::PushConstantPowerX:
            *next++ = top;
            top = Power(*constant++, x);
            break;

        case Step::Add:
            top = add<Checking>(*--next, top);
            break;
        case Step::Subtract:
            top = subtract<Checking>(*--next, top);
            break;
        case Step::Multiply:
            top = multiply<Checking>(*--next, top);
            break;
        case Step::Divide:
            top = divide<Checking>(*--next, top);
            break;
        case Step::Power:
            top = Power(*--next, top);
            break;

        case Step::AddConstant:
            top = add<Checking>(top, *constant++);
            break;
        case Step::SubtractConstant:
            top = subtract<Checking>(top, *constant++);
            break;
        case Step::MultiplyConstant:
            top = multiply<Checking>(top, *constant++);
            break;
        case Step::DivideConstant:
            top = divide<Checking>(top, *constant++);
            break;
        case Step::PowerConstant:
            top = Power(top, *constant++);
            break;

        case Step::ConstantAdd:
            top = add<Checking>(*constant++, top);
            break;
        case Step::ConstantSubtract:
            top = subtract<Checking>(*constant++, top);
            break;
        case Step::ConstantMultiply:
            top = multiply<Checking>(*constant++, top);
            break;
        case Step::ConstantDivide:
            top = divide<Checking>(*constant++, top);
            break;
        case Step::ConstantPower:
            top = Power(*constant++, top);
            break;

        case Step::AddX:
            top = add<Checking>(top, x);
            break;
        case Step::SubtractX:
            top = subtract<Checking>(top, x);
            break;
        case Step::MultiplyX:
            top = multiply<Checking>(top, x);
            break;
        case Step::DivideX:
            top = divide<Checking>(top, x);
            break;
        case Step::PowerX:
            top = Power(top, x);
            break;

        case Step::XAdd:
            top = add<Checking>(x, top);
            break;
        case Step::XSubtract:
            top = subtract<Checking>(x, top);
            break;
        case Step::XMultiply:
            top = multiply<Checking>(x, top);
            break;
        case Step::XDivide:
            top = divide<Checking>(x, top);
            break;
        case Step::XPower:
            top = Power(x, top);
            break;

        default:
            top = Checked(functionValue(step, top));
            break;
        }
    }
    return top;
}

void CompiledExpression::raise() const
{
    switch (m_failure) {
    case Failure::Convert:
        throw EConvertError(m_message);
    case Failure::Math:
        throw EMathError(m_message);
    default:
        throw EParseError(m_message);
    }
}
