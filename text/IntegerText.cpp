#include "text/IntegerText.h"

namespace {

// The value of an ASCII digit in base, or -1.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// The base a prefix at the start of text marks (text then moves past it), else 10.
int takePrefix(QStringView &text)
{
    if (text.size() <= 2 || text[0] != u'0')
        return 10;
    const char16_t mark = text[1].unicode();
    const int base = mark == u'x' || mark == u'X' ? 16 : mark == u'b' || mark == u'B' ? 2 : 10;
    if (base != 10)
        text = text.mid(2);
    return base;
}

} // namespace

std::optional<int64_t> ReadInteger(QStringView text, int64_t min, int64_t max, IntegerBases bases)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const int base = bases == IntegerBases::WithPrefixes ? takePrefix(text) : 10;
    if (text.isEmpty())
        return std::nullopt;
    // The magnitude may reach 2^63, for the most negative value; beyond it no range can hold it.
    constexpr uint64_t MagnitudeLimit = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    for (const QChar c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0 || magnitude > (MagnitudeLimit - uint64_t(digit)) / uint64_t(base))
            return std::nullopt;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    if (!negative && magnitude == MagnitudeLimit)
        return std::nullopt;
    const int64_t value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (value < min || value > max)
        return std::nullopt;
    return value;
}
