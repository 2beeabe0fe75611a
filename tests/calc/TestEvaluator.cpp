/*
 * Checks the expression evaluator against tables of typed texts. Each text is expected to give a
 * value, a parse error, a conversion error or a math error at a given x. evaluate prepares a text
 * as the calculator does, evaluates it, and turns each of the three exception types into an
 * Outcome. verifyOutcome, the body shared by the tables, compares the kind first, then the value
 * within a tolerance or the error message. Other tests call single steps directly: blank removal,
 * FindOperator's split position, MatchParenthesis, and the evaluation of a text prepared or
 * compiled once at many values of x.
 */
#include "CommaLocale.h"
#include "Tests.h"

#include "calc/Evaluator.h"

#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

namespace {

// Kept as long double so that expected results carry the full extended precision; a double pi
// would differ in the last digits.
constexpr long double Pi = std::numbers::pi_v<long double>;

// What the user gets for a text: a value, or a failure of one of the three kinds.
struct Outcome {
    // The order must match the names array in kindName, which is indexed by this enum.
    enum Kind { Value, ParseError, ConvertError, MathError };
    Kind kind = Value;
    long double value = 0;
    long double tolerance = 0; // 0: the value must come out exactly
    QString message;           // the parse or math error's text; a conversion's own text is not checked
};

} // namespace

// Lets Outcome serve as a QTest column type.
Q_DECLARE_METATYPE(Outcome)

namespace {

Outcome value(long double v, long double tolerance = 0)
{
    return {Outcome::Value, v, tolerance, {}};
}

Outcome parseError(const char *message)
{
    return {Outcome::ParseError, 0, 0, QString::fromUtf8(message)};
}

Outcome convertError()
{
    return {Outcome::ConvertError, 0, 0, {}};
}

Outcome mathError(const char *message)
{
    return {Outcome::MathError, 0, 0, QString::fromUtf8(message)};
}

// The expected messages, compared character for character with the text each exception carries.
const char *const Syntax = "Syntax error in the expression!";
const char *const Missing = "Missing \")\" in the expression!";
const char *const IllegalConstant = "Illegal constant in the epression!";
const char *const UnknownVariable = "Unknown variable (use \"x\" as the independent variable).";
const char *const UnknownFunction = "Unknown numerical function used in the expression!";
const char *const InvalidOperator = "Invalid numerical operater used in the expression!";
const char *const DivisionByZero = "Division by zero.";
const char *const Overflow = "Floating point overflow.";
const char *const Invalid = "Invalid floating point operation.";

QString kindName(Outcome::Kind kind)
{
    static const char *const names[] = {"value", "parse error", "conversion error", "math error"};
    return QString::fromLatin1(names[kind]);
}

QString extended(long double v)
{
    char text[64];
    // Twenty-one significant digits tell any two extended values apart, so a failure message shows
    // differences that a double would hide.
    std::snprintf(text, sizeof text, "%.21Lg", v);
    return QString::fromLatin1(text);
}

Outcome evaluate(const QString &typed, long double x)
{
    Evaluator evaluator;
    evaluator.XValue = x;
    // Prepared first, as in the calculator, so evaluation sees upper-case letters and no blanks.
    const QString prepared = PrepareExpression(typed);
    try {
        // Any exception other than these three leaves the function and fails the test.
        return value(evaluator.Evaluate(prepared));
    } catch (const EParseError &e) {
        return parseError(e.what());
    } catch (const EConvertError &) {
        return convertError();
    } catch (const EMathError &e) {
        return mathError(e.what());
    }
}

void addColumns()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Outcome>("expected");
}

void row(const QString &typed, const Outcome &expected)
{
    // The typed text is also the row's name.
    QTest::newRow(qPrintable(typed)) << typed << expected;
}

// The body shared by every table of typed texts, evaluated for x = 3 unless told otherwise.
void verifyOutcome(long double x = 3)
{
    QFETCH(QString, typed);
    QFETCH(Outcome, expected);
    const Outcome actual = evaluate(typed, x);
    // A wrong kind is reported together with the actual value and message, so an unexpected error
    // shows what it said.
    QVERIFY2(actual.kind == expected.kind,
             qPrintable(QStringLiteral("got a %1 (%2 %3), expected a %4")
                            .arg(kindName(actual.kind), extended(actual.value), actual.message,
                                 kindName(expected.kind))));
    // A tolerance of 0 demands an exact result; conversion errors are matched by kind alone.
    if (expected.kind == Outcome::Value)
        QVERIFY2(fabsl(actual.value - expected.value) <= expected.tolerance,
                 qPrintable(QStringLiteral("got %1, expected %2")
                                .arg(extended(actual.value), extended(expected.value))));
    else if (expected.kind != Outcome::ConvertError)
        QCOMPARE(actual.message, expected.message);
}

} // namespace

void TestEvaluator::preparation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("withoutBlanks");
    QTest::addColumn<QString>("prepared");
    QTest::newRow("blanks anywhere, also trailing") << " x + 1 " << "x+1" << "X+1";
    QTest::newRow("only char 32 is a blank") << "x\t+\u00a01" << "x\t+\u00a01" << "X\t+\u00a01";
    QTest::newRow("only a to z change") << "sin(\u00e4\u00df)$ff" << "sin(\u00e4\u00df)$ff"
                                        << "SIN(\u00e4\u00df)$FF";
}

void TestEvaluator::preparation()
{
    QFETCH(QString, typed);
    QFETCH(QString, withoutBlanks);
    QFETCH(QString, prepared);
    QCOMPARE(RemoveBlanks(typed), withoutBlanks);
    QCOMPARE(PrepareExpression(typed), prepared);
}

// The two steps that decide the unusual precedence, seen directly.
void TestEvaluator::splitPoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("split");
    // Positions count from 1, and 0 means no split. A + is chosen before a - that comes earlier,
    // so 2-X+1 splits at 4.
    QTest::newRow("+ before an earlier -") << "2-X+1" << 0 << 4;
    // Among equal operators the leftmost wins. 2-X-1 splits at 2 into 2 and X-1, which at x = 3
    // gives 2-2 = 0.
    QTest::newRow("leftmost of a kind") << "2-X-1" << 0 << 2;
    QTest::newRow("* before an earlier /") << "8/X*2" << 0 << 4;
    QTest::newRow("sign after an operator") << "X*-1" << 0 << 2;
    QTest::newRow("a leading sign hides later -") << "-X-1" << 0 << 0;
    QTest::newRow("sign hides later + too") << "2^+X+1" << 0 << 2;
    // The * at position 7 lies past the limit of 4, so it is not returned.
    QTest::newRow("operators past the limit") << "SIN(X)*2" << 4 << 0;
    QTest::newRow("trailing + is no operator") << "X+" << 0 << 0;
    QTest::newRow("trailing ^ splits") << "X^" << 0 << 2;
    QTest::newRow("^ past the limit is not returned") << "SIN(X)^2" << 4 << 0;
}

void TestEvaluator::splitPoints()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, split);
    QCOMPARE(Evaluator().FindOperator(text, limit), split);
}

void TestEvaluator::groupEnds()
{
    const Evaluator evaluator;
    // Given the position of a '(' counted from 1, the position of its ')' comes back: position 1
    // pairs with 9, position 2 with 4, and SIN(X) at 4 gives 6.
    QCOMPARE(evaluator.MatchParenthesis(QStringLiteral("((X)+(1))*2"), 1), 9);
    QCOMPARE(evaluator.MatchParenthesis(QStringLiteral("((X)+(1))*2"), 2), 4);
    QCOMPARE(evaluator.MatchParenthesis(QStringLiteral("SIN(X)"), 4), 6);
    // A group with no closing ')' throws EParseError.
    QVERIFY_THROWS_EXCEPTION(EParseError, evaluator.MatchParenthesis(QStringLiteral("(X(1)"), 1));
}

void TestEvaluator::workedExamples_data()
{
    addColumns();
    row("2-x-1", value(0));
    // The first - splits, giving 2*x-(1-1) = 6 at x = 3.
    row("2*x-1-1", value(6));
    row("0-x-1", value(-2));
    // Splits at the first /, giving 8/(4/2) = 4.
    row("8/4/2", value(4));
    // * is chosen before an earlier /, giving (x/3)*2 = 2.
    row("x/3*2", value(2));
    // Splits at the first ^, giving 2^(3^2) = 2^9 = 512.
    row("2^3^2", value(512));
    // A leading sign does not stop the ^ split, so this is (-x)^2 = 9 at x = 3.
    row("-x^2", value(9));
    row("x*-1", value(-3));
    row("2^-1", value(0.5));
    row("(x+1)*2", value(8));
    row("(x)*2+1", value(9));
    row("sin(x)*2+1", value(0.42336002417960, 1e-13));
    row("1+sin(x)*2", value(1.28224001611973, 1e-13));
    row("2047*sin(x)+2048", value(4192544.87265650, 1e-7));
    row("2048+2047*sin(x)", value(2336.87265649855, 1e-10));
    row("SIN(X)^2", value(0.0199148566748170, 1e-15));
    row("sin(x)^2", value(0.0199148566748170, 1e-15));
    row("$1F", value(31));
    row("1E3", value(1000));

    // The leading sign keeps the text from splitting at the later - (split 0 in splitPoints), so
    // the rest is read as one operand and is no known variable.
    row("-x-1", parseError(UnknownVariable));
    row("-sin(x)", parseError(UnknownFunction));
    row("-1*sin(x)", value(-0.141120008059867, 1e-14));
    row("x+", parseError(UnknownVariable));
    row("x^", parseError(Syntax));
    row("2+", convertError());
    row("(x)2+1", parseError(InvalidOperator));
    row("(x", parseError(Missing));
    row("()", parseError(Syntax));
    row("-$1F", parseError(IllegalConstant));
    row("1E-3", convertError());
    row("2x", convertError());
    row("%101", convertError());
    row("y", parseError(UnknownVariable));
    row("e", parseError(UnknownVariable));
    row("sqr(x)", parseError(UnknownFunction));
    // At x = 3 the divisor is zero.
    row("1/(x-3)", mathError(DivisionByZero));
}

void TestEvaluator::workedExamples()
{
    verifyOutcome();
}

void TestEvaluator::readingRules_data()
{
    addColumns();
    // letters in either case, blanks anywhere
    row("sin(X)", value(0.141120008059867222101L, 1e-18));
    row("SIN(x)", value(0.141120008059867222101L, 1e-18));
    row("Pi", value(Pi));
    row(" x + 1 ", value(4));
    row("2 * x - 1 - 1", value(6));
    // groups and calls nest
    row("((x))", value(3));
    row("(1+2)-(3+4)", value(-4));
    row("sin(cos(x)+1)", value(0.0100073363582728, 1e-15));
    row("abs(int(-x*1.5))", value(4));
    // 3^(3-1) = 9.
    row("(x)^(x-1)", value(9));
    // at most one sign, and only where no operator splits first
    row("-pi", value(-Pi));
    row("+x", value(3));
    row("-x+1", value(-2));
    row("--x", parseError(UnknownVariable));
    row("-", parseError(Syntax));
    row("x*", parseError(UnknownVariable));
    row("*x", parseError(Syntax));
    row("+$1F", parseError(IllegalConstant));
    row("x)", parseError(UnknownVariable));
    // integer constants
    row("$FF", value(255));
    row("$ff", value(255));
    row("$", convertError());
    // $ constants are 32 bits: $7FFFFFFF is the largest positive value, $FFFFFFFF reads as -1, and
    // nine digits fail to convert.
    row("$7FFFFFFF", value(2147483647));
    row("$FFFFFFFF", value(-1));
    row("$100000000", convertError());
    row("$1G", convertError());
    // decimal numbers
    row(".5", value(0.5));
    row("5.", value(5));
    row("1.5E2", value(150));
    row("-.25", value(-0.25));
    row(".", convertError());
    row("-.", convertError());
    row("1E", convertError());
    row("1.2.3", convertError());
    // a leading sign keeps the splitter off the exponent's "-", so the number arrives whole
    row("-1E-3", value(-0.001L));
    row("x*-1E-3", value(-0.003L, 1e-21));
}

void TestEvaluator::readingRules()
{
    verifyOutcome();
}

void TestEvaluator::functionsAndPower_data()
{
    addColumns();
    // Halves round to even: 2.5 to 2, 3.5 to 4 and -2.5 to -2.
    row("round(2.5)", value(2));
    row("round(3.5)", value(4));
    row("round(-2.5)", value(-2));
    row("round(2.51)", value(3));
    // int cuts toward zero.
    row("int(-2.7)", value(-2));
    row("int(2.7)", value(2));
    row("sign(-5)", value(-1));
    row("sign(0)", value(0));
    row("sign(0.001)", value(1));
    row("abs(-2.5)", value(2.5));
    row("sqrt(16)", value(4));
    row("log(1000)", value(3, 1e-18));
    row("ln(exp(x))", value(3, 1e-18));
    row("exp(0)", value(1));
    row("tan(pi/4)", value(1, 1e-18));
    row("cos(pi)", value(-1));
    row("asin(1)", value(Pi / 2, 1e-18));
    row("asin(-0.5)", value(-Pi / 6, 1e-18));
    row("acos(-1)", value(Pi, 1e-18));
    row("acos(0.5)", value(Pi / 3, 1e-18));
    row("atan(1)", value(Pi / 4, 1e-18));
    row("deg(pi)", value(180, 1e-13));
    row("rad(180)", value(Pi, 1e-15));
    // 0^0 is 1, and 0 to a non-zero power gives 0, even to -0.5, whereas 0^-1 in mathErrors
    // divides by zero.
    row("0^0", value(1));
    row("0^x", value(0));
    row("0^0.5", value(0));
    row("0^-0.5", value(0));
    row("-2^3", value(-8));
    row("(0-2)^-2", value(0.25));
    // An odd integer power of -1 keeps the sign.
    row("-1^2147483647", value(-1));
    row("2^0.5", value(std::numbers::sqrt2_v<long double>, 1e-18));
    row("4^-0.5", value(0.5, 1e-18));
}

void TestEvaluator::functionsAndPower()
{
    verifyOutcome();
}

void TestEvaluator::mathErrors_data()
{
    addColumns();
    row("1/0", mathError(DivisionByZero));
    // 0/0 also counts as a division by zero, not as an invalid operation.
    row("0/0", mathError(DivisionByZero));
    row("1/(1/0)", mathError(DivisionByZero));
    row("sign(1/(x-3))", mathError(DivisionByZero));
    row("0^-1", mathError(DivisionByZero));
    // log and ln of 0 report a division by zero; of a negative number, an invalid operation.
    row("log(0)", mathError(DivisionByZero));
    row("ln(x-3)", mathError(DivisionByZero));
    row("sqrt(-1)", mathError(Invalid));
    row("ln(-1)", mathError(Invalid));
    row("log(0-x)", mathError(Invalid));
    row("asin(1.0001)", mathError(Invalid));
    row("acos(-1.5)", mathError(Invalid));
    // This is (-8)^(1/3), a fractional power of a negative number, so it is invalid.
    row("-8^(1/3)", mathError(Invalid));
    row("(0-2)^0.5", mathError(Invalid));
    // 2^63 is one past the range of round; round(2^63-1) succeeds in extendedPrecision.
    row("round(1E19)", mathError(Invalid));
    row("round(2^63)", mathError(Invalid));
    row("int(-1E19)", mathError(Invalid));
    row("exp(12000)", mathError(Overflow));
    row("10^5000", mathError(Overflow));
    row("2^2147483648", mathError(Overflow));
    row("1E4000*1E4000", mathError(Overflow));
    row("1E4932+1E4932", mathError(Overflow));
    // deg multiplies by about 57.3, which takes 1E4931 past the long double maximum of about
    // 1.19E4932.
    row("deg(1E4931)", mathError(Overflow));
    // 1E400 is beyond the double range in which SIGN looks at its value.
    row("sign(1E400)", mathError(Overflow));
    // an overflow that a later step would bring back to a finite value still fails
    row("1/exp(12000)", mathError(Overflow));
    row("0*10^5000", mathError(Overflow));
    // the left side is evaluated first, and both sides before the operator is looked at
    row("(1/0)2", mathError(DivisionByZero));
    // The left side is evaluated first, so the unknown variable wins over the division.
    row("y+1/0", parseError(UnknownVariable));
    // Both sides are evaluated before the missing operator is noticed, so the right side's
    // division by zero wins.
    row("(x)2+1/0", mathError(DivisionByZero));
}

void TestEvaluator::mathErrors()
{
    verifyOutcome();
}

// Results a double would round differently.
void TestEvaluator::extendedPrecision_data()
{
    addColumns();
    row("pi", value(Pi));
    // In a double, 1+2^-60 rounds to 1 and the result would be 0.
    row("(1+2^-60)-1", value(std::ldexp(1.0L, -60)));
    row("1/3", value(1.0L / 3));
    row("0.1", value(0.1L));
    // 2^62+1.5 is held exactly and rounds to even, giving 2^62+2.
    row("round(2^62+1.5)", value(std::ldexp(1.0L, 62) + 2));
    row("round(2^63-1)", value(9223372036854775807.0L));
    row("round(0-2^63)", value(-std::ldexp(1.0L, 63)));
    // int cuts the same value down to 2^62+1.
    row("int((2^62+1.5))", value(std::ldexp(1.0L, 62) + 1));
    // SIGN alone looks at the value as a double, where 2^-1100 is zero
    row("sign(2^-1100)", value(0));
    row("sign(0-2^-1100)", value(0));
    row("sign(2^-1000)", value(1));
    // Multiplying back shows that 2^-1100 itself is kept at extended range.
    row("(2^-1100)*2^1100", value(1));
}

void TestEvaluator::extendedPrecision()
{
    verifyOutcome();
}

// Numbers at the ends of the extended range: beyond it an overflow, below it a denormal or 0.
void TestEvaluator::literalRange_data()
{
    addColumns();
    row("1E5000", mathError(Overflow));
    // The long double maximum is about 1.19E4932, so 1.1E4932 is read and 1E4933 overflows.
    row("1E4933", mathError(Overflow));
    row("-1E99999999999999999999", mathError(Overflow));
    row("1.1E4932", value(1.1E4932L));
    // a leading "-" keeps the splitter off the exponent's "-" (1E-4940 splits like 1E-3)
    row("-1E-4940", value(-1E-4940L)); // a denormal, rounded correctly
    // The second - is the right side's sign, giving 0-(-1E-4940).
    row("0--1E-4940", value(1E-4940L));
    row("x*-1E-4940", value(-3E-4940L));
    // -4E-4951 is nearest to the smallest denormal, about 3.65E-4951.
    row("-4E-4951", value(-std::numeric_limits<long double>::denorm_min()));
    // Far below the smallest denormal the value becomes 0 rather than an error.
    row("-1E-5000", value(0));
    row("-0.0000000001E-4945", value(0));
}

void TestEvaluator::literalRange()
{
    verifyOutcome();
}

// The denormal is read by the C runtime, whose decimal point follows the desktop locale.
void TestEvaluator::literalUnderCommaLocale()
{
    Outcome denormal;
    Outcome overflow;
    {
        // It lives only inside this block, so the comparisons run after it is gone. active() is
        // false when the system has no such locale.
        const CommaNumericLocale comma;
        if (!comma.active())
            QSKIP("no C locale with a decimal comma is installed");
        denormal = evaluate(QStringLiteral("-1.5E-4940"), 0);
        overflow = evaluate(QStringLiteral("1.5E5000"), 0);
    }
    QCOMPARE(denormal.kind, Outcome::Value);
    QCOMPARE(denormal.value, -1.5E-4940L);
    // The overflow message must not change with the locale either.
    QCOMPARE(overflow.message, QString::fromUtf8(Overflow));
}

// The first error the splitting evaluation meets wins: the left side before the right, a
// function's argument before its name, a group's operator after both sides, and an unclosed "("
// before anything of the text it stands in. Errors in the text and errors of the arithmetic at
// one x take turns by that order alone.
void TestEvaluator::errorOrder_data()
{
    addColumns();
    QTest::addColumn<double>("x");
    // Row names take the form "text at x"; x is the double column that errorOrder reads.
    const auto at = [](const char *typed, double x, const Outcome &expected) {
        QTest::addRow("%s at %g", typed, x) << QString::fromLatin1(typed) << expected << x;
    };
    // One level more than MaxDepth, for the rows that need a text nested too deep.
    const QString tooDeep = QStringLiteral("(").repeated(Evaluator::MaxDepth + 1) + "x"
                            + QStringLiteral(")").repeated(Evaluator::MaxDepth + 1);
    at("1/0+y", 3, mathError(DivisionByZero));
    at("y+1/0", 3, parseError(UnknownVariable));
    at("(1/(x-3))+y", 3, mathError(DivisionByZero));
    at("(1/(x-3))+y", 4, parseError(UnknownVariable));
    at("1/(x-3)+y", 3, parseError(UnknownVariable)); // 1/((x-3)+y): the right side fails first
    at("x^-1+y", 0, mathError(DivisionByZero));
    at("x^-1+y", 3, parseError(UnknownVariable));
    // At x = 3 the left side's division by zero is met first; at x = 4 the bare $ fails to
    // convert.
    at("ln(x-3)+$", 3, mathError(DivisionByZero));
    at("ln(x-3)+$", 4, convertError());
    at("2x+1/0", 3, convertError());
    at("1E5000+y", 3, mathError(Overflow));
    at("y+1E5000", 3, parseError(UnknownVariable));
    at("sqr(1/(x-3))", 3, mathError(DivisionByZero));
    at("sqr(1/(x-3))", 4, parseError(UnknownFunction));
    at("sqr(y)", 3, parseError(UnknownVariable));
    at("(1/(x-3))2+1", 3, mathError(DivisionByZero));
    at("(1/(x-3))2+1", 4, parseError(InvalidOperator));
    at("(x)2", 3, parseError(Syntax)); // the right side after the "2" is empty
    at("(y)2+1", 3, parseError(UnknownVariable));
    at("(x)2+y", 3, parseError(UnknownVariable));
    at("1/0+(x", 3, parseError(Missing));
    at("(1/(x-3))+(x", 3, mathError(DivisionByZero));
    at("(1/(x-3))+(x", 4, parseError(Missing));
    at("round(x*1E19)+y", 3, mathError(Invalid));
    at("round(x*1E19)+y", 0, parseError(UnknownVariable));
    // At x = 3 the left side fails before the too-deep right side is looked at; at x = 4 the depth
    // fails with the syntax message.
    QTest::addRow("(1/(x-3))+ too deep at 3") << "(1/(x-3))+" + tooDeep << mathError(DivisionByZero) << 3.0;
    QTest::addRow("(1/(x-3))+ too deep at 4") << "(1/(x-3))+" + tooDeep << parseError(Syntax) << 4.0;
    // an x beyond the finite numbers fails at the first result it makes infinite
    at("1/(x+1)", std::numeric_limits<double>::infinity(), mathError(Overflow));
}

void TestEvaluator::errorOrder()
{
    QFETCH(double, x);
    verifyOutcome(x);
}

// Groups and function calls nest up to the bound; operators add no depth, so a chain of terms
// of any length evaluates. A pasted text beyond the bound fails with the syntax message, and no
// text brings the program down.
void TestEvaluator::nestingBound_data()
{
    addColumns();
    const auto nested = [](int levels, const QString &open, const QString &inner) {
        return open.repeated(levels) + inner + QStringLiteral(")").repeated(levels);
    };
    const auto sum = [](int terms) { return QStringLiteral("x+").repeated(terms - 1) + QStringLiteral("x"); };
    long double sines = 3;
    // Applying sinl MaxDepth times to 3 gives what MaxDepth nested sin calls yield at x = 3.
    for (int i = 0; i < Evaluator::MaxDepth; ++i)
        sines = sinl(sines);
    QTest::newRow("50 groups") << nested(50, "(", "x") << value(3);
    QTest::newRow("50 calls") << nested(50, "abs(", "x") << value(3);
    QTest::newRow("200 terms") << sum(200) << value(600);
    QTest::newRow("200 factors") << QStringLiteral("1*").repeated(200) + QStringLiteral("x") << value(3);
    // 1001 copies of "1+" and a last 1 make 1002.
    QTest::newRow("1002 ones") << QStringLiteral("1+").repeated(1001) + QStringLiteral("1") << value(1002);
    // Operators add no depth, so a chain of 100000 terms still evaluates: 100000 copies of x at x
    // = 3 make 300000.
    QTest::newRow("100000 terms") << sum(100000) << value(300000);
    // Each of the 50000 copies adds (6-3)+3 = 6 at x = 3, and the last 1 makes 300001.
    QTest::newRow("100000 mixed terms") << QStringLiteral("(x*2-x)+abs(0-x)+").repeated(50000) + "1"
                                        << value(300001);
    const int bound = Evaluator::MaxDepth;
    QTest::newRow("groups at the bound") << nested(bound, "(", "x") << value(3);
    QTest::newRow("calls at the bound") << nested(bound, "sin(", "x") << value(sines);
    QTest::newRow("groups past the bound") << nested(bound + 1, "(", "x") << parseError(Syntax);
    QTest::newRow("calls past the bound") << nested(bound + 1, "sin(", "x") << parseError(Syntax);
    // Groups nested too deep on the left fail even though each one closes before its *2.
    QTest::newRow("100000 left groups")
        << QStringLiteral("(").repeated(100000) + "x" + QStringLiteral(")*2").repeated(100000)
        << parseError(Syntax);
    QTest::newRow("100000 calls") << nested(100000, "sin(", "x") << parseError(Syntax);
    QTest::newRow("1000000 groups") << nested(1000000, "(", "x") << parseError(Syntax);
    // With no closing ')', the missing-parenthesis message comes before the depth is checked.
    QTest::newRow("1000000 unclosed") << QStringLiteral("(").repeated(1000000) + "x" << parseError(Missing);
}

void TestEvaluator::nestingBound()
{
    verifyOutcome();
}

// The steps, each on a whole text, as the splitting would take it there.
void TestEvaluator::stepsOnWholeTexts()
{
    Evaluator evaluator;
    evaluator.XValue = 3;
    // EvaluateOperator takes the split position that FindOperator finds: 2 in 2-X-1, and 4 in
    // (X)*2+1.
    QCOMPARE(double(evaluator.EvaluateOperator(QStringLiteral("2-X-1"), 2)), 0.0);
    QCOMPARE(double(evaluator.EvaluateOperator(QStringLiteral("(X)*2+1"), 4)), 9.0);
    // EvaluateFunction gets the position of the '(' that follows the name.
    QCOMPARE(evaluator.EvaluateFunction(QStringLiteral("SIN(X)"), 4), sinl(3));
    QCOMPARE(double(evaluator.EvaluateOperand(QStringLiteral("-X"))), -3.0);
    QVERIFY_THROWS_EXCEPTION(EParseError, evaluator.EvaluateOperator(QStringLiteral("(X)2"), 4));
    QVERIFY_THROWS_EXCEPTION(EParseError, evaluator.EvaluateFunction(QStringLiteral("SQR(X)"), 4));
    QVERIFY_THROWS_EXCEPTION(EParseError, evaluator.EvaluateOperand(QStringLiteral("Y")));
}

// The calculator prepares the text once and evaluates it for every entry index.
void TestEvaluator::xIsReadAtEveryEvaluation()
{
    Evaluator evaluator;
    // Prepared once, outside the loop; only XValue changes between evaluations.
    const QString prepared = PrepareExpression("2048+2047*sin(2*pi*x/8192)");
    const QString pole = PrepareExpression("1/(x-3)");
    // 3 is the pole of the second text; it comes between other values, so the evaluations after it
    // are checked too.
    for (int x : {0, 2048, 3, 4096, 6144, 8191}) {
        evaluator.XValue = x;
        QVERIFY(fabsl(evaluator.Evaluate(prepared) - (2048 + 2047 * sinl(2 * Pi * x / 8192))) < 1e-12);
        if (x == 3)
            QVERIFY_THROWS_EXCEPTION(EMathError, evaluator.Evaluate(pole));
        else
            QCOMPARE(double(evaluator.Evaluate(pole)), 1.0 / (x - 3));
    }
}

// Compiled once, then evaluated for x after x: an error at one x leaves the next ones alone.
void TestEvaluator::compiledOnceForEveryX()
{
    // Each CompiledExpression is built once and then evaluated at every x.
    const CompiledExpression pole(PrepareExpression(QStringLiteral("1/(1/(x-3))")));
    const CompiledExpression growing(PrepareExpression(QStringLiteral("10^(x*1000)+1")));
    Evaluator evaluator;
    // 3 appears twice and smaller values follow 5, so the evaluations after each failure are
    // checked.
    for (int x : {2, 3, 4, 5, 3, 1, 0}) {
        evaluator.XValue = x;
        if (x == 3)
            QVERIFY_THROWS_EXCEPTION(EMathError, evaluator.Evaluate(pole));
        else
            QCOMPARE(evaluator.Evaluate(pole), 1 / (1 / (x - 3.0L)));
        // At x = 4 the power is 10^4000, inside the long double range; at x = 5 it is 10^5000,
        // which overflows.
        if (x >= 5)
            QVERIFY_THROWS_EXCEPTION(EMathError, evaluator.Evaluate(growing));
        else
            QVERIFY(evaluator.Evaluate(growing) > 1);
    }
}
