#include "calc/CompiledExpression.h"

#include "calc/ExpressionErrors.h"

#include <QVarLengthArray>
#include <cfenv>
#include <cmath>

namespace {

[[noreturn]] void notFinite(long double value)
{
    throw EMathError(std::isnan(value) ? InvalidOperationText : OverflowText);
}

// Every intermediate result passes here, so an infinity or not-a-number stops the run where it
// appears instead of being hidden by a later step.
long double checked(long double value)
{
    if (!std::isfinite(value)) [[unlikely]]
        notFinite(value);
    return value;
}

// A divisor, or the argument of a logarithm at its pole.
long double nonZero(long double value)
{
    if (value == 0)
        throw EMathError(DivisionByZeroText);
    return value;
}

// ROUND and INT go through a 64-bit integer; beyond its range they are invalid.
long double inInt64Range(long double value)
{
    if (value < -0x1p63L || value >= 0x1p63L)
        throw EMathError(InvalidOperationText);
    return value;
}

long double power(long double base, long double exponent)
{
    // Whole when rounding leaves it unchanged; rintl needs no change of the rounding mode.
    if (exponent == rintl(exponent) && fabsl(exponent) <= 2147483647) {
        long double result = 1;
        long double factor = base;
        for (auto n = uint32_t(fabsl(exponent)); n != 0; n >>= 1) {
            if (n & 1)
                result = checked(result * factor);
            if (n > 1)
                factor = checked(factor * factor);
        }
        return exponent < 0 ? checked(1 / nonZero(result)) : result;
    }
    if (base == 0)
        return 0;
    return checked(expl(checked(exponent * checked(logl(base)))));
}

// The four basic operations, with every result checked, or as the plain operation for the
// unchecked run.
template <bool Checked>
long double add(long double left, long double right)
{
    return Checked ? checked(left + right) : left + right;
}

template <bool Checked>
long double subtract(long double left, long double right)
{
    return Checked ? checked(left - right) : left - right;
}

template <bool Checked>
long double multiply(long double left, long double right)
{
    return Checked ? checked(left * right) : left * right;
}

template <bool Checked>
long double divide(long double left, long double right)
{
    return Checked ? checked(left / nonZero(right)) : left / right;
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
        return log10l(nonZero(v));
    case Step::Ln:
        return logl(nonZero(v));
    case Step::Exp:
        return expl(v);
    case Step::Sqrt:
        return sqrtl(v);
    case Step::Round:
        // The FPU's default rounding: halves to even. rintl gives nearbyintl's value in one instruction.
        return inInt64Range(rintl(v));
    case Step::Int:
        return inInt64Range(truncl(v));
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
template <bool Checked>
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
            top = add<Checked>(x, *constant++);
            break;
        case Step::PushXSubtractConstant:
            *next++ = top;
            top = subtract<Checked>(x, *constant++);
            break;
        case Step::PushXMultiplyConstant:
            *next++ = top;
            top = multiply<Checked>(x, *constant++);
            break;
        case Step::PushXDivideConstant:
            *next++ = top;
            top = divide<Checked>(x, *constant++);
            break;
        case Step::PushXPowerConstant:
            *next++ = top;
            top = power(x, *constant++);
            break;

        case Step::PushConstantAddX:
            *next++ = top;
            top = add<Checked>(*constant++, x);
            break;
        case Step::PushConstantSubtractX:
            *next++ = top;
            top = subtract<Checked>(*constant++, x);
            break;
        case Step::PushConstantMultiplyX:
            *next++ = top;
            top = multiply<Checked>(*constant++, x);
            break;
        case Step::PushConstantDivideX:
            *next++ = top;
            top = divide<Checked>(*constant++, x);
            break;
        case Step::PushConstantPowerX:
            *next++ = top;
            top = power(*constant++, x);
            break;

        case Step::Add:
            top = add<Checked>(*--next, top);
            break;
        case Step::Subtract:
            top = subtract<Checked>(*--next, top);
            break;
        case Step::Multiply:
            top = multiply<Checked>(*--next, top);
            break;
        case Step::Divide:
            top = divide<Checked>(*--next, top);
            break;
        case Step::Power:
            top = power(*--next, top);
            break;

        case Step::AddConstant:
            top = add<Checked>(top, *constant++);
            break;
        case Step::SubtractConstant:
            top = subtract<Checked>(top, *constant++);
            break;
        case Step::MultiplyConstant:
            top = multiply<Checked>(top, *constant++);
            break;
        case Step::DivideConstant:
            top = divide<Checked>(top, *constant++);
            break;
        case Step::PowerConstant:
            top = power(top, *constant++);
            break;

        case Step::ConstantAdd:
            top = add<Checked>(*constant++, top);
            break;
        case Step::ConstantSubtract:
            top = subtract<Checked>(*constant++, top);
            break;
        case Step::ConstantMultiply:
            top = multiply<Checked>(*constant++, top);
            break;
        case Step::ConstantDivide:
            top = divide<Checked>(*constant++, top);
            break;
        case Step::ConstantPower:
            top = power(*constant++, top);
            break;

        case Step::AddX:
            top = add<Checked>(top, x);
            break;
        case Step::SubtractX:
            top = subtract<Checked>(top, x);
            break;
        case Step::MultiplyX:
            top = multiply<Checked>(top, x);
            break;
        case Step::DivideX:
            top = divide<Checked>(top, x);
            break;
        case Step::PowerX:
            top = power(top, x);
            break;

        case Step::XAdd:
            top = add<Checked>(x, top);
            break;
        case Step::XSubtract:
            top = subtract<Checked>(x, top);
            break;
        case Step::XMultiply:
            top = multiply<Checked>(x, top);
            break;
        case Step::XDivide:
            top = divide<Checked>(x, top);
            break;
        case Step::XPower:
            top = power(x, top);
            break;

        default:
            top = checked(functionValue(step, top));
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
