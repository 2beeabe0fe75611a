#include "calc/ExpressionLiteral.h"

#include "calc/ExpressionErrors.h"

#include <QString>
#include <QVarLengthArray>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Chars = QVarLengthArray<char, 64>;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void notConvertible(QStringView s, QLatin1StringView kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(s, kind).toStdString());
}

// from_chars says only "out of range", for an overflow and an underflow alike, and leaves the
// value unset. strtold tells them apart and rounds a denormal correctly, and with MinGW it is the
// reader that keeps the 64-bit mantissa (MinGW's from_chars reads a long double through a double).
// It reads the C runtime's decimal point, which follows the desktop locale, so the "." is given in
// that form.
long double readWithStrtold(const Chars &text)
{
    const char *const point = std::localeconv()->decimal_point;
    std::string local;
    for (char c : text) {
        if (c == '.')
            local += point;
        else
            local += c;
    }
    const long double value = std::strtold(local.c_str(), nullptr);
    if (std::isinf(value))
        throw EMathError(OverflowText);
    return value; // a denormal, or 0 where even a denormal is too large
}

} // namespace

long double IntegerLiteral(QStringView s)
{
    if (s.size() < 2 || s.size() > 9 || s[0] != u'$')
        notConvertible(s, QLatin1StringView("integer"));
    uint32_t value = 0;
    for (QChar c : s.mid(1)) {
        const int digit = isDigit(c)               ? c.unicode() - u'0'
                          : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                                   : -1;
        if (digit < 0)
            notConvertible(s, QLatin1StringView("integer"));
        value = value << 4 | uint32_t(digit);
    }
    return int32_t(value);
}

// The sign after "E" only arrives here when a sign in front made the splitter pass over it
// (-1E-3); in 1E-3 the "-" splits, leaving "1E".
long double DecimalLiteral(QStringView s)
{
    qsizetype i = 0;
    const auto skipDigits = [&] {
        const qsizetype from = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i - from;
    };
    const auto skipSign = [&] {
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
    };
    skipSign();
    qsizetype mantissaDigits = skipDigits();
    if (i < s.size() && s[i] == u'.') {
        ++i;
        mantissaDigits += skipDigits();
    }
    bool valid = mantissaDigits > 0;
    if (valid && i < s.size() && s[i] == u'E') {
        ++i;
        skipSign();
        valid = skipDigits() > 0;
    }
    if (!valid || i != s.size())
        notConvertible(s, QLatin1StringView("floating point"));

    // from_chars reads "." whatever the desktop locale, rounds correctly, and refuses a leading "+".
    Chars text;
    for (QChar c : s.mid(s[0] == u'+' ? 1 : 0))
        text.append(char(c.unicode()));
#if defined(__MINGW32__)
    return readWithStrtold(text);
#else
    long double value = 0;
    const std::errc result = std::from_chars(text.begin(), text.end(), value).ec;
    if (result == std::errc::result_out_of_range)
        return readWithStrtold(text);
    if (result != std::errc())
        notConvertible(s, QLatin1StringView("floating point"));
    return value;
#endif
}
