#include "text/SpinEditText.h"

#include "text/IntegerText.h"

#include <limits>

namespace {

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool SpinEditAcceptsChar(QChar c, QChar decimalSeparator)
{
    return isAsciiDigit(c) || c == u'+' || c == u'-' || c == decimalSeparator;
}

// max is part of the editor's range but plays no part here: an unreadable text falls to min only.
int32_t SpinEditValue(const QString &text, int32_t min, int32_t /*max*/)
{
    return int32_t(ReadInteger(QStringView(text).trimmed(), Int32Min, Int32Max).value_or(min));
}

int32_t SpinEditClamp(int64_t value, int32_t min, int32_t max)
{
    const bool unbounded = min == 0 && max == 0;
    const int64_t low = unbounded ? Int32Min : min;
    const int64_t high = unbounded ? Int32Max : max;
    // Lower bound first, so that a range given upside down still yields a defined result.
    if (value < low)
        return static_cast<int32_t>(low);
    if (value > high)
        return static_cast<int32_t>(high);
    return static_cast<int32_t>(value);
}
