// The evaluator's arithmetic checks and its power: every intermediate result is checked, so an
// infinity or not-a-number stops a run where it appears (EMathError with the calculator's text)
// instead of being hidden by a later step. Inline: they sit in the evaluation's inner loop.
#pragma once

#include "calc/ExpressionErrors.h"

#include <cmath>
#include <cstdint>

[[noreturn]] inline void NotFinite(long double value)
{
    throw EMathError(std::isnan(value) ? InvalidOperationText : OverflowText);
}

inline long double Checked(long double value)
{
    if (!std::isfinite(value)) [[unlikely]]
        NotFinite(value);
    return value;
}

// A divisor, or the argument of a logarithm at its pole.
inline long double NonZero(long double value)
{
    if (value == 0)
        throw EMathError(DivisionByZeroText);
    return value;
}

// ROUND and INT go through a 64-bit integer; beyond its range they are invalid.
inline long double InInt64Range(long double value)
{
    if (value < -0x1p63L || value >= 0x1p63L)
        throw EMathError(InvalidOperationText);
    return value;
}

// base^exponent: a whole exponent by repeated squaring (exact where the products are), any other
// through exp and log; 0 to a fractional power is 0.
inline long double Power(long double base, long double exponent)
{
    // Whole when rounding leaves it unchanged; rintl needs no change of the rounding mode.
    if (exponent == rintl(exponent) && fabsl(exponent) <= 2147483647) {
        long double result = 1;
        long double factor = base;
        for (auto n = uint32_t(fabsl(exponent)); n != 0; n >>= 1) {
            if (n & 1)
                result = Checked(result * factor);
            if (n > 1)
                factor = Checked(factor * factor);
        }
        return exponent < 0 ? Checked(1 / NonZero(result)) : result;
    }
    if (base == 0)
        return 0;
    return Checked(expl(Checked(exponent * Checked(logl(base)))));
}
