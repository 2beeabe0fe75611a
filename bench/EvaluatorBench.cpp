// The expression evaluator over a calculator run (8192 values of x), the way the calculator
// uses it: the text compiled once, then evaluated for every x. Side by side, interleaved, with
// the recursive evaluator it replaced, which split the text anew at every x and every level; a
// copy of that one lives below, in this file only, as the yardstick. Every value of both is
// compared bit for bit, so both are known to compute the same thing.
//
// krv836-bench-evaluator [REPETITIONS] [--old-runs N]
//   REPETITIONS  rounds over all texts (default 5); medians are printed
//   --old-runs N the recursive evaluator takes only the first N values of x (default 64) on the
//                long texts, where it needs seconds to minutes per run; its times are scaled to 8192
#include "calc/Evaluator.h"
#include "calc/ExpressionArithmetic.h"
#include "calc/ExpressionLiteral.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numbers>
#include <vector>

namespace recursive {

// The evaluator as it was: every part split off is evaluated by a call of its own, on the text.
// Its bound on the depth (1000 splits of any kind) is lifted here so that it can finish the long
// texts at all; the benchmark gives its thread a stack large enough for that. The numbers, the
// checks and the power are the calculator's own: only the way of evaluating is the old one.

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

int matchParenthesis(QStringView s, int a)
{
    int depth = 1;
    for (int i = a; i < s.size(); ++i) {
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')' && --depth == 0)
            return i + 1;
    }
    throw EParseError(MissingParenthesisText);
}

int findOperator(QStringView s, int limit)
{
    if (limit == 0)
        limit = int(s.size());
    int p = 0;
    for (QChar op : OperatorChars) {
        p = int(s.indexOf(op)) + 1;
        if ((op == u'+' || op == u'-') && (p == 1 || (p > 1 && isOperatorChar(s[p - 2]))))
            p = 0;
        if (p > 0 && p < limit)
            return p;
    }
    return p == limit ? p : 0;
}

long double functionValue(QStringView name, long double v)
{
    if (name == u"SIN")
        return sinl(v);
    if (name == u"COS")
        return cosl(v);
    if (name == u"TAN")
        return tanl(v);
    if (name == u"ASIN")
        return atan2l(v, sqrtl(1 - v * v));
    if (name == u"ACOS")
        return atan2l(sqrtl((1 + v) * (1 - v)), v);
    if (name == u"ATAN")
        return atanl(v);
    if (name == u"LOG")
        return log10l(NonZero(v));
    if (name == u"LN")
        return logl(NonZero(v));
    if (name == u"EXP")
        return expl(v);
    if (name == u"SQRT")
        return sqrtl(v);
    if (name == u"ROUND")
        return InInt64Range(nearbyintl(v));
    if (name == u"INT")
        return InInt64Range(truncl(v));
    if (name == u"ABS")
        return fabsl(v);
    if (name == u"SIGN") {
        const double rounded = double(v);
        if (std::isinf(rounded))
            throw EMathError(OverflowText);
        return (rounded > 0) - (rounded < 0);
    }
    if (name == u"DEG")
        return v * 57.29577951308232L;
    if (name == u"RAD")
        return v * 0.017453292519943295L;
    throw EParseError(UnknownFunctionText);
}

class Evaluator {
public:
    long double XValue = 0;

    long double Evaluate(QStringView s) const
    {
        const int length = int(s.size());
        const int a = int(s.indexOf(u'(')) + 1;
        const int c = a > 0 ? matchParenthesis(s, a) : 0;
        if (a == 1) {
            if (c == length)
                return Evaluate(s.mid(1, length - 2));
            return EvaluateOperator(s, c + 1);
        }
        const int p = findOperator(s, a);
        if (a == 0 && p == 0)
            return EvaluateOperand(s);
        if (p > 0)
            return EvaluateOperator(s, p);
        if (c < length)
            return EvaluateOperator(s, c + 1);
        return EvaluateFunction(s, a);
    }

private:
    long double EvaluateOperator(QStringView s, int p) const
    {
        const long double left = Evaluate(s.left(p - 1));
        const long double right = Evaluate(s.mid(p));
        switch (p >= 1 && p <= s.size() ? s[p - 1].unicode() : u'\0') {
        case u'+':
            return Checked(left + right);
        case u'-':
            return Checked(left - right);
        case u'*':
            return Checked(left * right);
        case u'/':
            return Checked(left / NonZero(right));
        case u'^':
            return Power(left, right);
        default:
            throw EParseError(InvalidOperatorText);
        }
    }

    long double EvaluateFunction(QStringView s, int a) const
    {
        const long double v = Evaluate(s.mid(a, s.size() - a - 1));
        return Checked(functionValue(s.left(a - 1), v));
    }

    long double EvaluateOperand(QStringView s) const
    {
        if (s.isEmpty())
            throw EParseError(SyntaxErrorText);
        const QChar first = s[0];
        const bool sign = first == u'+' || first == u'-';
        if (first == u'$' || first == u'%')
            return IntegerLiteral(s);
        if (first == u'.' || isDigit(first) || (sign && s.size() >= 2 && (s[1] == u'.' || isDigit(s[1]))))
            return DecimalLiteral(s);
        const QStringView name = sign ? s.mid(1) : s;
        if (name.isEmpty())
            throw EParseError(SyntaxErrorText);
        if (name[0] == u'$')
            throw EParseError(IllegalConstantText);
        long double value = 0;
        if (name == u"X")
            value = XValue;
        else if (name == u"PI")
            value = Pi;
        else
            throw EParseError(UnknownVariableText);
        return first == u'-' ? -value : value;
    }
};

} // namespace recursive

namespace {

constexpr int Runs = 8192;

struct Case {
    const char *name;
    QString text; // prepared
    int oldRuns;  // values of x the recursive evaluator takes (its times scaled to Runs)
};

// A chain of terms of about the given length, joined by "+" and "-": products, quotients and
// powers of x, groups, decimal and "$" constants, and calls of ABS, SQRT and SIN. Without calls,
// those terms become groups.
QString longChain(int length, bool calls)
{
    static const char *const terms[] = {
        "x*%1", "(x+%1)", "x/%2", "%1.5", "((x-%1)*(x+%2)/1E6)", "abs(x-%1)", "(x^2/%1)",
        "x-%2", "((x)*%1/%2)", "sqrt(x+%1)", "x*%2/100", "(x-%1)", "$%1F", "sin(x/8192)*%1",
    };
    static const char *const groups[] = {"(x-%1)", "(x+%1)", "(x/8192)"};
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        if (i > 0)
            text += QLatin1Char(i % 2 ? '-' : '+');
        const int k = i % 97 + 1;
        const char *term = terms[i % std::size(terms)];
        if (!calls && std::strchr(term, '(') && std::isalpha(static_cast<unsigned char>(term[0])))
            term = groups[i % std::size(groups)];
        text += QString::fromLatin1(term)
                    .replace(QLatin1String("%1"), QString::number(k))
                    .replace(QLatin1String("%2"), QString::number(k + 3));
    }
    return PrepareExpression(text);
}

QString nested(int levels, const QString &open, const QString &inner)
{
    return PrepareExpression(open.repeated(levels) + inner + QStringLiteral(")").repeated(levels));
}

// A value or an error, comparable bit for bit.
struct Result {
    unsigned char bytes[10] = {};
    QByteArray error;

    bool operator==(const Result &other) const
    {
        return std::memcmp(bytes, other.bytes, sizeof bytes) == 0 && error == other.error;
    }
};

template <typename Evaluate>
Result outcome(Evaluate &&evaluate)
{
    Result result;
    try {
        const long double value = evaluate();
        std::memcpy(result.bytes, &value, sizeof result.bytes);
    } catch (const std::exception &e) {
        result.error = QByteArray(typeid(e).name()) + ": " + e.what();
    }
    return result;
}

// Wall time, and the CPU time of this thread, which the other processes on a shared machine
// do not inflate as much.
struct Time {
    double wallMs = 0;
    double cpuMs = 0;
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

class Stopwatch {
public:
    Stopwatch()
        : m_cpu(threadCpuMs())
    {
        m_wall.start();
    }
    Time elapsed(double scale = 1) const
    {
        return {m_wall.nsecsElapsed() / 1e6 * scale, (threadCpuMs() - m_cpu) * scale};
    }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

// One calculator run of the recursive evaluator: n values of x, the text split anew at each.
Time oldRun(const Case &item, std::vector<Result> &results)
{
    const Stopwatch watch;
    recursive::Evaluator evaluator;
    for (int x = 0; x < item.oldRuns; ++x) {
        evaluator.XValue = x;
        results[x] = outcome([&] { return evaluator.Evaluate(item.text); });
    }
    return watch.elapsed(double(Runs) / item.oldRuns);
}

// One calculator run of the compiled evaluator: compiled once, then evaluated for every x.
Time newRun(const Case &item, std::vector<Result> &results, double &compileMs)
{
    const Stopwatch watch;
    const CompiledExpression expression(item.text);
    compileMs = watch.elapsed().wallMs;
    Evaluator evaluator;
    for (int x = 0; x < Runs; ++x) {
        evaluator.XValue = x;
        results[x] = outcome([&] { return evaluator.Evaluate(expression); });
    }
    return watch.elapsed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Measured {
    std::vector<double> oldWall, oldCpu, newWall, newCpu, compile;
};

int benchmark(int repetitions, int oldRunsOnLongTexts)
{
    const int longRuns = std::min(Runs, oldRunsOnLongTexts);
    const std::vector<Case> cases = {
        {"2048+2047*sin(2*pi*x/8192)", PrepareExpression(QStringLiteral("2048+2047*sin(2*pi*x/8192)")), Runs},
        {"chain of 100 kB", longChain(100 * 1000, true), longRuns},
        {"chain of 100 kB, no calls", longChain(100 * 1000, false), longRuns},
        {"999 nested (x)", nested(999, QStringLiteral("("), QStringLiteral("x")), longRuns},
        {"500 nested SIN(", nested(500, QStringLiteral("SIN("), QStringLiteral("x")), longRuns},
    };
    std::printf("%d repetitions, old and new interleaved; a run is %d values of x", repetitions, Runs);
    if (longRuns < Runs)
        std::printf(";\nthe recursive (old) evaluator takes the first %d on all texts but the first,"
                    " its times scaled to %d",
                    longRuns, Runs);
    std::printf("\n\n");

    std::vector<Measured> measured(cases.size());
    std::vector<Result> oldResults(Runs), newResults(Runs);
    int compared = 0;
    int mismatches = 0;
    for (int r = 0; r < repetitions; ++r) {
        for (size_t c = 0; c < cases.size(); ++c) {
            const Case &item = cases[c];
            Measured &m = measured[c];
            double compileMs = 0;
            // Alternate which one goes first, so that neither always meets a warm or a cold cache.
            Time oldTime;
            if (r % 2 == 0)
                oldTime = oldRun(item, oldResults);
            const Time newTime = newRun(item, newResults, compileMs);
            if (r % 2 == 1)
                oldTime = oldRun(item, oldResults);
            m.oldWall.push_back(oldTime.wallMs);
            m.oldCpu.push_back(oldTime.cpuMs);
            m.newWall.push_back(newTime.wallMs);
            m.newCpu.push_back(newTime.cpuMs);
            m.compile.push_back(compileMs);
            for (int x = 0; x < item.oldRuns; ++x)
                mismatches += !(oldResults[x] == newResults[x]);
            compared += item.oldRuns;
            std::fprintf(stderr, "round %d, %s: old %.1f ms, new %.3f ms\n", r + 1, item.name, oldTime.wallMs,
                         newTime.wallMs);
        }
    }

    std::printf("medians, ms per run of %d values of x (compile: included in new)\n", Runs);
    std::printf("%-27s %7s | %11s %9s %9s | %11s %9s %9s | %8s\n", "text", "chars", "old wall", "new wall",
                "old/new", "old CPU", "new CPU", "old/new", "compile");
    for (size_t c = 0; c < cases.size(); ++c) {
        const Measured &m = measured[c];
        const double oldWall = median(m.oldWall);
        const double newWall = median(m.newWall);
        const double oldCpu = median(m.oldCpu);
        const double newCpu = median(m.newCpu);
        std::printf("%-27s %7lld | %11.1f %9.3f %9.0f | %11.1f %9.3f %9.0f | %8.3f\n", cases[c].name,
                    (long long)cases[c].text.size(), oldWall, newWall, oldWall / newWall, oldCpu, newCpu,
                    oldCpu / newCpu, median(m.compile));
    }
    std::printf("\nvalues and errors compared: %d, differing bit for bit between old and new: %d\n", compared,
                mismatches);
    return mismatches == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The compiled expression evaluator against the recursive one it replaced."));
    parser.addHelpOption();
    const QString oldRunsText = QStringLiteral("Values of x for the recursive evaluator on the long texts.");
    const QCommandLineOption oldRunsOption(QStringLiteral("old-runs"), oldRunsText, QStringLiteral("N"),
                                           QStringLiteral("64"));
    parser.addOption(oldRunsOption);
    parser.addPositionalArgument(QStringLiteral("repetitions"), QStringLiteral("Rounds over all texts (5)."));
    parser.process(app);
    const int repetitions = parser.positionalArguments().value(0, QStringLiteral("5")).toInt();
    const int oldRuns = parser.value(oldRunsOption).toInt();
    if (repetitions < 1 || oldRuns < 1) {
        std::fprintf(stderr, "repetitions and --old-runs must be at least 1\n");
        return 2;
    }

    // The recursive evaluator nests a call per split: a whole chain of terms deep.
    int status = 0;
    QThread *thread = QThread::create([&] { status = benchmark(repetitions, oldRuns); });
    thread->setStackSize(1024u * 1024 * 1024);
    thread->start();
    thread->wait();
    delete thread;
    return status;
}
