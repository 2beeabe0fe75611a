#include "calc/Evaluator.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// The evaluator's messages as users know them, spelling included.
const char *const SyntaxError = "Syntax error in the expression!";
const char *const MissingParenthesis = "Missing \")\" in the expression!";
const char *const IllegalConstant = "Illegal constant in the epression!";
const char *const UnknownVariable = "Unknown variable (use \"x\" as the independent variable).";
const char *const UnknownFunction = "Unknown numerical function used in the expression!";
const char *const InvalidOperator = "Invalid numerical operater used in the expression!";

const char *const DivisionByZero = DivisionByZeroText;
const char *const Overflow = OverflowText;
const char *const InvalidOperation = InvalidOperationText;

// Searched in this order: the first kind found before the limit is where the text splits.
constexpr QStringView OperatorChars = u"+-*/^";

constexpr long double Pi = std::numbers::pi_v<long double>;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isOperatorChar(QChar c)
{
    return OperatorChars.contains(c);
}

// Every intermediate result passes here, so an infinity or not-a-number stops the run where it
// appears instead of being hidden by a later step.
long double checked(long double value)
{
    if (std::isnan(value))
        throw EMathError(InvalidOperation);
    if (std::isinf(value))
        throw EMathError(Overflow);
    return value;
}

// A divisor, or the argument of a logarithm at its pole.
long double nonZero(long double value)
{
    if (value == 0)
        throw EMathError(DivisionByZero);
    return value;
}

// ROUND and INT go through a 64-bit integer; beyond its range they are invalid.
long double inInt64Range(long double value)
{
    if (value < -0x1p63L || value >= 0x1p63L)
        throw EMathError(InvalidOperation);
    return value;
}

[[noreturn]] void notConvertible(QStringView s, QLatin1StringView kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(s, kind).toStdString());
}

// "$" and one to eight hexadecimal digits, read as a 32-bit signed integer ($FFFFFFFF is -1).
// Binary "%" numbers are not read at all.
long double integerValue(QStringView s)
{
    if (s[0] != u'$' || s.size() < 2 || s.size() > 9)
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

// An optional sign, digits with "." as the decimal point (at least one digit, before or after it), and an
// optional exponent: "E", an optional sign, digits. The sign after "E" only arrives here when a sign
// in front made the splitter pass over it (-1E-3); in 1E-3 the "-" splits, leaving "1E".
long double decimalValue(QStringView s)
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
    QVarLengthArray<char, 64> text;
    for (QChar c : s.mid(s[0] == u'+' ? 1 : 0))
        text.append(char(c.unicode()));
    long double value = 0;
    if (std::from_chars(text.begin(), text.end(), value).ec != std::errc())
        notConvertible(s, QLatin1StringView("floating point")); // beyond the extended range
    return value;
}

int matchParenthesis(QStringView s, int a)
{
    int depth = 1;
    for (int i = a; i < s.size(); ++i) {
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')' && --depth == 0)
            return i + 1;
    }
    throw EParseError(MissingParenthesis);
}

int findOperator(QStringView s, int limit)
{
    if (limit == 0)
        limit = int(s.size());
    int p = 0;
    for (QChar op : OperatorChars) {
        // Only the first occurrence counts: a sign hides every later occurrence of its character.
        p = int(s.indexOf(op)) + 1;
        if ((op == u'+' || op == u'-') && (p == 1 || (p > 1 && isOperatorChar(s[p - 2]))))
            p = 0;
        if (p > 0 && p < limit)
            return p;
    }
    // A trailing "^" of a text without "(" still splits, leaving an empty right side.
    return p == limit ? p : 0;
}

long double power(long double base, long double exponent)
{
    if (exponent == truncl(exponent) && fabsl(exponent) <= 2147483647) {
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

long double functionValue(QStringView name, long double v)
{
    if (name == u"SIN")
        return sinl(v);
    if (name == u"COS")
        return cosl(v);
    if (name == u"TAN")
        return tanl(v);
    // Outside -1..1 the square roots are of a negative number: an invalid operation.
    if (name == u"ASIN")
        return atan2l(v, sqrtl(1 - v * v));
    if (name == u"ACOS")
        return atan2l(sqrtl((1 + v) * (1 - v)), v);
    if (name == u"ATAN")
        return atanl(v);
    if (name == u"LOG")
        return log10l(nonZero(v));
    if (name == u"LN")
        return logl(nonZero(v));
    if (name == u"EXP")
        return expl(v);
    if (name == u"SQRT")
        return sqrtl(v);
    if (name == u"ROUND")
        return inInt64Range(nearbyintl(v)); // the FPU's default rounding: halves to even
    if (name == u"INT")
        return inInt64Range(truncl(v));
    if (name == u"ABS")
        return fabsl(v);
    if (name == u"SIGN") {
        // Judged as a double, so a value too small for a double has no sign.
        const double rounded = double(v);
        if (std::isinf(rounded))
            throw EMathError(Overflow);
        return (rounded > 0) - (rounded < 0);
    }
    if (name == u"DEG")
        return v * 57.29577951308232L;
    if (name == u"RAD")
        return v * 0.017453292519943295L;
    throw EParseError(UnknownFunction);
}

} // namespace

QString RemoveBlanks(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

QString PrepareExpression(const QString &text)
{
    QString result = RemoveBlanks(text);
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return result;
}

long double Evaluator::Evaluate(const QString &s) const
{
    return Evaluate(QStringView(s), 0);
}

int Evaluator::MatchParenthesis(const QString &s, int a) const
{
    return matchParenthesis(s, a);
}

int Evaluator::FindOperator(const QString &s, int limit) const
{
    return findOperator(s, limit);
}

long double Evaluator::EvaluateOperator(const QString &s, int p) const
{
    return EvaluateOperator(QStringView(s), p, 0);
}

long double Evaluator::EvaluateFunction(const QString &s, int a) const
{
    return EvaluateFunction(QStringView(s), a, 0);
}

long double Evaluator::EvaluateOperand(const QString &s) const
{
    return EvaluateOperand(QStringView(s));
}

// Every split recurses, once per group and once per operator, so a pasted text of thousands of
// parentheses or terms would exhaust the stack; no formula a person types comes near MaxDepth.
long double Evaluator::Evaluate(QStringView s, int depth) const
{
    if (depth > MaxDepth)
        throw EParseError(SyntaxError);
    const int length = int(s.size());
    const int a = int(s.indexOf(u'(')) + 1;
    const int c = a > 0 ? matchParenthesis(s, a) : 0;
    if (a == 1) {
        if (c == length)
            return Evaluate(s.mid(1, length - 2), depth + 1);
        // Whatever follows the group, its first character is taken as the operator.
        return EvaluateOperator(s, c + 1, depth);
    }
    const int p = findOperator(s, a);
    if (a == 0 && p == 0)
        return EvaluateOperand(s);
    if (p > 0)
        return EvaluateOperator(s, p, depth);
    if (c < length)
        return EvaluateOperator(s, c + 1, depth);
    return EvaluateFunction(s, a, depth);
}

long double Evaluator::EvaluateOperator(QStringView s, int p, int depth) const
{
    const long double left = Evaluate(s.left(p - 1), depth + 1);
    const long double right = Evaluate(s.mid(p), depth + 1);
    switch (p >= 1 && p <= s.size() ? s[p - 1].unicode() : u'\0') {
    case u'+':
        return checked(left + right);
    case u'-':
        return checked(left - right);
    case u'*':
        return checked(left * right);
    case u'/':
        return checked(left / nonZero(right));
    case u'^':
        return power(left, right);
    default:
        throw EParseError(InvalidOperator);
    }
}

long double Evaluator::EvaluateFunction(QStringView s, int a, int depth) const
{
    const long double v = Evaluate(s.mid(a, s.size() - a - 1), depth + 1);
    return checked(functionValue(s.left(a - 1), v));
}

long double Evaluator::EvaluateOperand(QStringView s) const
{
    if (s.isEmpty())
        throw EParseError(SyntaxError);
    const QChar first = s[0];
    const bool sign = first == u'+' || first == u'-';
    if (first == u'$' || first == u'%')
        return integerValue(s);
    if (first == u'.' || isDigit(first) || (sign && s.size() >= 2 && (s[1] == u'.' || isDigit(s[1]))))
        return decimalValue(s);

    // A name, with at most one sign before it.
    const QStringView name = sign ? s.mid(1) : s;
    if (name.isEmpty())
        throw EParseError(SyntaxError);
    if (name[0] == u'$')
        throw EParseError(IllegalConstant);
    long double value = 0;
    if (name == u"X")
        value = XValue;
    else if (name == u"PI")
        value = Pi;
    else
        throw EParseError(UnknownVariable);
    return first == u'-' ? -value : value;
}
