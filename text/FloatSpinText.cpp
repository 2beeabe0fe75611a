#include "text/FloatSpinText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t ShownDecimals = 12;
// A written exponent is held at this: far beyond the long double range (10^4932) for a text of
// any length that fits in memory, and the arithmetic on it cannot overflow.
constexpr long long ExponentCap = 1'000'000'000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The run of digits at pos; pos moves past it.
std::string digitsAt(const QByteArray &text, qsizetype &pos)
{
    std::string digits;
    while (pos < text.size() && isDigit(text[pos]))
        digits += text[pos++];
    return digits;
}

// Skips a "+" or "-" at pos; true for "-".
bool signAt(const QByteArray &text, qsizetype &pos)
{
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        return text[pos++] == '-';
    return false;
}

} // namespace

std::optional<long double> FloatSpinNumber(const QString &text)
{
    // [sign] digits [. digits] [e [sign] digits], with at least one digit before the exponent.
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype pos = 0;
    const bool negative = signAt(bytes, pos);
    std::string mantissa = digitsAt(bytes, pos);
    long long exponent = 0;
    if (pos < bytes.size() && bytes[pos] == '.') {
        ++pos;
        const std::string fraction = digitsAt(bytes, pos);
        mantissa += fraction;
        exponent -= (long long)fraction.size();
    }
    if (mantissa.empty())
        return std::nullopt;
    if (pos < bytes.size() && (bytes[pos] == 'e' || bytes[pos] == 'E')) {
        ++pos;
        const bool negativeExponent = signAt(bytes, pos);
        const std::string written = digitsAt(bytes, pos);
        if (written.empty())
            return std::nullopt;
        long long power = 0;
        for (const char c : written)
            power = std::min(power * 10 + (c - '0'), ExponentCap);
        exponent += negativeExponent ? -power : power;
    }
    if (pos != bytes.size())
        return std::nullopt;
    // Digits and a power of ten without a decimal point: the C library reads them alike in every
    // locale, and rounds them correctly to the nearest long double.
    const std::string number = (negative ? "-" : "") + mantissa + 'e' + std::to_string(exponent);
    const long double value = std::strtold(number.c_str(), nullptr);
    // Beyond the long double range is not a number either.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

long double FloatSpinValue(const QString &text)
{
    return FloatSpinNumber(text).value_or(0);
}

QString FloatSpinText(long double value)
{
    // The C library rounds to 12 significant digits, d.ddddddddddde+NN (at most 20 characters);
    // only its digits and exponent are taken, whatever decimal point the locale puts between.
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.11Le", value);
    if (!std::isfinite(value))
        return QString::fromLatin1(scientific); // reads back as 0, as any other name
    const char *e = std::strchr(scientific, 'e');
    std::string digits;
    for (const char *c = scientific; c != e; ++c)
        if (isDigit(*c))
            digits += *c;
    const int power = std::atoi(e + 1); // of the first digit
    const std::string sign = scientific[0] == '-' ? "-" : "";

    if (power < -1) {
        // Below 0.1 the twelve digits reach past the twelfth decimal and are rounded again there,
        // as the C library prints the rounded value with twelve decimals. Its text is "0", the
        // locale's decimal point (of any length) and the decimals: only those are taken.
        const std::string rounded = digits + 'e' + std::to_string(power - int(digits.size()) + 1);
        char fixed[64];
        std::snprintf(fixed, sizeof fixed, "%.12Lf", std::strtold(rounded.c_str(), nullptr));
        const std::string text = fixed;
        return QString::fromLatin1(sign + "0." + text.substr(text.size() - ShownDecimals));
    }
    // From 0.1 on the twelve digits end within twelve decimals: they are written out, every
    // integer digit however many, and zeros fill the twelve decimals.
    std::string whole = "0";
    std::string fraction;
    if (power >= 0) {
        const std::size_t wholeDigits = std::size_t(power) + 1;
        whole = digits.substr(0, wholeDigits);
        whole.append(wholeDigits - whole.size(), '0');
        if (wholeDigits < digits.size())
            fraction = digits.substr(wholeDigits);
    } else {
        fraction = digits; // 0.1 up to 1: the first digit is the first decimal
    }
    fraction.append(ShownDecimals - fraction.size(), '0');
    return QString::fromLatin1(sign + whole + '.' + fraction);
}
