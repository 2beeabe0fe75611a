// Compiling a prepared text: the splitting rules of the evaluator, applied once. Parts waiting to
// be compiled are kept on a list rather than in nested calls, so neither a long chain of terms
// nor deep nesting can exhaust the call stack.
#include "calc/CompiledExpression.h"

#include "calc/ExpressionErrors.h"
#include "calc/ExpressionIndex.h"
#include "calc/ExpressionLiteral.h"

#include <algorithm>
#include <numbers>
#include <string>

namespace {

// Compared in this order; the steps Sin to Rad follow it.
constexpr QStringView FunctionNames[] = {u"SIN", u"COS", u"TAN", u"ASIN", u"ACOS", u"ATAN", u"LOG", u"LN",
                                         u"EXP", u"SQRT", u"ROUND", u"INT", u"ABS", u"SIGN", u"DEG", u"RAD"};

constexpr long double Pi = std::numbers::pi_v<long double>;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

class ExpressionCompiler {
public:
    ExpressionCompiler(CompiledExpression &program, QStringView text)
        : m_program(program)
        , m_text(text)
        , m_index(text)
    {
    }

    void compile(CompiledExpression::Entry entry, int at);

private:
    using Step = CompiledExpression::Step;
    using Failure = CompiledExpression::Failure;

    // What an operand reads as.
    struct Operand {
        enum Kind : uint8_t { Constant, X, NegatedX, Failed };
        Kind kind = Failed;
        long double value = 0;
        Failure failure = Failure::None;
        std::string message;

        static Operand of(Kind kind, long double value = 0) { return {kind, value, Failure::None, {}}; }
        static Operand failed(Failure failure, const char *message) { return {Failed, 0, failure, message}; }
    };

    // A part still to be compiled, or a step (or failure) that follows the parts before it. A
    // step that takes a constant carries it.
    struct Task {
        enum Kind : uint8_t { Part, Append, Fail };
        Kind kind;
        Step step;
        int begin;
        int end;
        int depth;
        const char *message;
        long double constant;
    };

    void expression(int begin, int end, int depth);
    void splitAtOperator(int begin, int end, int at, int depth);
    void functionCall(int begin, int end, int open, int depth);
    Operand readOperand(int begin, int end) const;
    bool isLeaf(int begin, int end, Operand &leaf) const;
    void operand(int begin, int end);

    void pushPart(int begin, int end, int depth)
    {
        m_tasks.push_back({Task::Part, {}, begin, end, depth, nullptr, 0});
    }
    void pushStep(Step step, long double constant = 0)
    {
        m_tasks.push_back({Task::Append, step, 0, 0, 0, nullptr, constant});
    }
    void pushFailure(const char *message) { m_tasks.push_back({Task::Fail, {}, 0, 0, 0, message, 0}); }
    void addStep(Step step, long double constant);
    void fail(Failure kind, const std::string &message);

    CompiledExpression &m_program;
    QStringView m_text;
    ExpressionIndex m_index;
    std::vector<Task> m_tasks;
    int m_height = 0; // values on the stack after the steps so far
};

CompiledExpression::CompiledExpression(QStringView prepared, Entry entry, int at)
{
    ExpressionCompiler(*this, prepared).compile(entry, at);
}

void ExpressionCompiler::compile(CompiledExpression::Entry entry, int at)
{
    const int size = int(m_text.size());
    switch (entry) {
    case CompiledExpression::Entry::Expression:
        pushPart(0, size, 0);
        break;
    case CompiledExpression::Entry::Operator:
        splitAtOperator(0, size, at, 0);
        break;
    case CompiledExpression::Entry::Function:
        functionCall(0, size, at, 0);
        break;
    case CompiledExpression::Entry::Operand:
        operand(0, size);
        break;
    }
    // Nothing after a failure can run, so compiling stops there.
    while (!m_tasks.empty() && m_program.m_failure == Failure::None) {
        const Task task = m_tasks.back();
        m_tasks.pop_back();
        switch (task.kind) {
        case Task::Part:
            expression(task.begin, task.end, task.depth);
            break;
        case Task::Append:
            addStep(task.step, task.constant);
            break;
        case Task::Fail:
            fail(Failure::Parse, task.message);
            break;
        }
    }
}

// Split at the first "(" and the group it opens, else at an operator, else take a function call
// or an operand.
void ExpressionCompiler::expression(int begin, int end, int depth)
{
    if (depth > CompiledExpression::MaxNesting)
        return fail(Failure::Parse, SyntaxErrorText);
    const int open = m_index.firstOpen(begin, end);
    const int close = open >= 0 ? m_index.closing(open, end) : -1;
    if (open >= 0 && close < 0)
        return fail(Failure::Parse, MissingParenthesisText);
    if (open == begin) {
        if (close == end - 1)
            return pushPart(begin + 1, end - 1, depth + 1);
        // Whatever follows the group, its first character is taken as the operator.
        return splitAtOperator(begin, end, close + 1, depth);
    }
    const int p = m_index.findOperator(begin, end, open >= 0 ? open : end - 1);
    if (open < 0 && p < 0)
        return operand(begin, end);
    if (p >= 0)
        return splitAtOperator(begin, end, p, depth);
    if (close < end - 1)
        return splitAtOperator(begin, end, close + 1, depth);
    functionCall(begin, end, open, depth);
}

// The left side, then the right side, then the operator, which is judged only after both.
void ExpressionCompiler::splitAtOperator(int begin, int end, int at, int depth)
{
    at = std::clamp(at, begin, end);
    const qsizetype kind = at < end ? OperatorChars.indexOf(m_text[at]) : -1;
    const int rightBegin = std::min(at + 1, end);
    if (kind < 0) {
        pushFailure(InvalidOperatorText);
        pushPart(rightBegin, end, depth);
        return pushPart(begin, at, depth);
    }
    const auto fused = [kind](Step first) { return Step(int(first) + int(kind)); };
    Operand left;
    Operand right;
    const bool leftLeaf = isLeaf(begin, at, left);
    const bool rightLeaf = isLeaf(rightBegin, end, right);
    if (leftLeaf && rightLeaf && (left.kind == Operand::X) != (right.kind == Operand::X)) {
        if (left.kind == Operand::X)
            return pushStep(fused(Step::PushXAddConstant), right.value);
        return pushStep(fused(Step::PushConstantAddX), left.value);
    }
    if (rightLeaf) {
        pushStep(fused(right.kind == Operand::X ? Step::AddX : Step::AddConstant), right.value);
        return pushPart(begin, at, depth);
    }
    if (leftLeaf) {
        pushStep(fused(left.kind == Operand::X ? Step::XAdd : Step::ConstantAdd), left.value);
        return pushPart(rightBegin, end, depth);
    }
    pushStep(fused(Step::Add));
    pushPart(rightBegin, end, depth);
    pushPart(begin, at, depth);
}

// The argument between the "(" at open and the last character, then the name before the "(".
void ExpressionCompiler::functionCall(int begin, int end, int open, int depth)
{
    open = std::clamp(open, begin, end);
    const QStringView name = m_text.sliced(begin, open - begin);
    const auto known = std::find(std::begin(FunctionNames), std::end(FunctionNames), name);
    if (known != std::end(FunctionNames))
        pushStep(Step(int(Step::Sin) + int(known - std::begin(FunctionNames))));
    else
        pushFailure(UnknownFunctionText);
    const int argument = std::min(open + 1, end);
    pushPart(argument, std::max(argument, end - 1), depth + 1);
}

// A number, or a name with at most one sign before it.
ExpressionCompiler::Operand ExpressionCompiler::readOperand(int begin, int end) const
{
    const QStringView s = m_text.sliced(begin, end - begin);
    if (s.isEmpty())
        return Operand::failed(Failure::Parse, SyntaxErrorText);
    const QChar first = s[0];
    const bool sign = first == u'+' || first == u'-';
    const bool integer = first == u'$' || first == u'%';
    const bool signedNumber = sign && s.size() >= 2 && (s[1] == u'.' || isDigit(s[1]));
    if (integer || first == u'.' || isDigit(first) || signedNumber) {
        try {
            return Operand::of(Operand::Constant, integer ? IntegerLiteral(s) : DecimalLiteral(s));
        } catch (const EConvertError &e) {
            return Operand::failed(Failure::Convert, e.what());
        } catch (const EMathError &e) {
            return Operand::failed(Failure::Math, e.what());
        }
    }

    const QStringView name = sign ? s.sliced(1) : s;
    if (name.isEmpty())
        return Operand::failed(Failure::Parse, SyntaxErrorText);
    if (name[0] == u'$')
        return Operand::failed(Failure::Parse, IllegalConstantText);
    const bool negated = first == u'-';
    if (name == u"X")
        return Operand::of(negated ? Operand::NegatedX : Operand::X);
    if (name == u"PI")
        return Operand::of(Operand::Constant, negated ? -Pi : Pi);
    return Operand::failed(Failure::Parse, UnknownVariableText);
}

// Whether the range, compiled, would be a constant or x alone.
bool ExpressionCompiler::isLeaf(int begin, int end, Operand &leaf) const
{
    if (begin == end || m_index.firstOpen(begin, end) >= 0 || m_index.findOperator(begin, end, end - 1) >= 0)
        return false;
    leaf = readOperand(begin, end);
    return leaf.kind == Operand::Constant || leaf.kind == Operand::X;
}

void ExpressionCompiler::operand(int begin, int end)
{
    const Operand read = readOperand(begin, end);
    switch (read.kind) {
    case Operand::Constant:
        return addStep(Step::Constant, read.value);
    case Operand::X:
        return addStep(Step::X, 0);
    case Operand::NegatedX:
        return addStep(Step::NegatedX, 0);
    case Operand::Failed:
        return fail(read.failure, read.message);
    }
}

void ExpressionCompiler::addStep(Step step, long double constant)
{
    m_program.m_steps.push_back(step);
    const bool takesConstant = step == Step::Constant
                               || (step >= Step::PushXAddConstant && step <= Step::PushConstantPowerX)
                               || (step >= Step::AddConstant && step <= Step::ConstantPower);
    if (takesConstant)
        m_program.m_constants.push_back(constant);
    if (step <= Step::PushConstantPowerX)
        m_program.m_stackSize = std::max(m_program.m_stackSize, ++m_height);
    else if (step <= Step::Power)
        --m_height;
}

void ExpressionCompiler::fail(Failure kind, const std::string &message)
{
    m_program.m_failure = kind;
    m_program.m_message = message;
}
