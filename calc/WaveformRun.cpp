#include "calc/WaveformRun.h"

#include "calc/Evaluator.h"
#include "text/Eval836Utils.h"
#include "text/FloatSpinText.h"

QString OverflowMessage()
{
    return QStringLiteral("Overflow! At least one value is greater than 4095 ($FFF).");
}

long double ShownAutoscale(const std::vector<long double> &sum, int32_t offset)
{
    return FloatSpinValue(FloatSpinText(AutoscaleFactor(AutoscaleMaximum(sum, offset))));
}

QString WaveRunOutcome::message() const
{
    if (!error.isEmpty())
        return error;
    return overflow ? OverflowMessage() : QString();
}

WaveRunOutcome RunExpression(const QString &expression, WaveTable &table)
{
    WaveRunOutcome outcome;
    try {
        outcome.overflow = EvaluateExpressionTable(PrepareExpression(expression), table);
    } catch (const EParseError &e) {
        outcome.error = QString::fromUtf8(e.what());
    } catch (const EConvertError &) {
        outcome.error = QStringLiteral("Syntax error in the expression!");
    }
    return outcome;
}
