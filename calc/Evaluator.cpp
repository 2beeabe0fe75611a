/*
 * Implements the evaluator's entry points. Each one compiles the whole text into a
 * CompiledExpression at the chosen entry step and evaluates it once at XValue, so Evaluate(const
 * QString&) compiles again on every call. Positions arrive 1-based and are passed 0-based to
 * ExpressionIndex and CompiledExpression.
 */
#include "calc/Evaluator.h"

#include "calc/ExpressionIndex.h"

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
    return CompiledExpression(s).Value(XValue);
}

int Evaluator::MatchParenthesis(const QString &s, int a) const
{
    // a - 1 is the 0-based "(". A missing ")" gives -1, which throws here; otherwise close + 1
    // turns the result back into a 1-based position.
    const int close = ExpressionIndex(s).closing(a - 1, int(s.size()));
    if (close < 0)
        throw EParseError(MissingParenthesisText);
    return close + 1;
}

int Evaluator::FindOperator(const QString &s, int limit) const
{
    const int size = int(s.size());
    // A limit of 0 stands for the whole text, so a text of size 5 is searched up to index 4.
    // Finding no operator gives -1 + 1 = 0, meaning "none".
    return ExpressionIndex(s).findOperator(0, size, (limit == 0 ? size : limit) - 1) + 1;
}

long double Evaluator::EvaluateOperator(const QString &s, int p) const
{
    return CompiledExpression(s, CompiledExpression::Entry::Operator, p - 1).Value(XValue);
}

long double Evaluator::EvaluateFunction(const QString &s, int a) const
{
    return CompiledExpression(s, CompiledExpression::Entry::Function, a - 1).Value(XValue);
}

long double Evaluator::EvaluateOperand(const QString &s) const
{
    return CompiledExpression(s, CompiledExpression::Entry::Operand, 0).Value(XValue);
}
