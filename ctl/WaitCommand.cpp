// wait: until conditions on the registers hold, or a time-out passes.
#include "ctl/WaitCommand.h"

#include "ctl/CommandArgs.h"
#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "registers/RegisterText.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// Every register the conditions read, each once, in the order they name them.
std::vector<const RegisterInfo *> conditionRegisters(const std::vector<WaitCondition> &conditions)
{
    std::vector<const RegisterInfo *> registers;
    for (const WaitCondition &condition : conditions)
        for (const RegisterInfo *reg : condition.registers())
            if (std::none_of(registers.begin(), registers.end(),
                             [reg](const RegisterInfo *r) { return r->address == reg->address; }))
                registers.push_back(reg);
    return registers;
}

QString secondsText(int64_t ms)
{
    return QString::number(double(ms) / 1000.0, 'g', 12);
}

} // namespace

QCommandLineOption TimeoutOption()
{
    return QCommandLineOption(QStringLiteral("timeout"),
                              QStringLiteral("Gives up after <s> seconds (decimals allowed) with exit status 4."),
                              QStringLiteral("s"));
}

int64_t TimeoutMs(const CommandArgs &args)
{
    if (!args.isSet(QStringLiteral("timeout")))
        return -1;
    const QString text = args.value(QStringLiteral("timeout"));
    static const QRegularExpression seconds(QStringLiteral("^(\\d{1,7})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch match = seconds.match(text.trimmed());
    if (!match.hasMatch())
        throw CtlFailure{ExitUsage, QStringLiteral("--timeout: \"%1\" is not a time in seconds (such as 10 or 0.5)").arg(text)};
    const int64_t whole = match.captured(1).toLongLong();
    const int64_t fraction = match.captured(2).leftJustified(3, QLatin1Char('0')).toLongLong();
    return whole * 1000 + fraction;
}

void WaitUntil(BoardSession &board, const std::vector<WaitCondition> &conditions, int64_t timeoutMs, int64_t intervalMs)
{
    const std::vector<const RegisterInfo *> registers = conditionRegisters(conditions);
    const QDeadlineTimer timeout = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    CatchInterrupt();
    for (;;) {
        const QDeadlineTimer nextPass(intervalMs, Qt::PreciseTimer);
        const std::vector<uint32_t> words = board.readAll(registers);
        std::map<uint8_t, uint32_t> byAddress;
        for (size_t i = 0; i < registers.size(); ++i)
            byAddress[registers[i]->address] = words[i];
        if (std::all_of(conditions.begin(), conditions.end(),
                        [&byAddress](const WaitCondition &c) { return c.holds(byAddress); }))
            return;
        if (timeout.hasExpired() || StopRequested()) {
            QStringList texts, values;
            for (const WaitCondition &condition : conditions)
                texts << condition.text;
            for (size_t i = 0; i < registers.size(); ++i)
                values << QStringLiteral("%1 = %2").arg(ReadName(*registers[i]), RegisterValueText(*registers[i], words[i]));
            const QString last = QStringLiteral("; last read: ") + values.join(QStringLiteral(", "));
            if (StopRequested())
                throw CtlFailure{ExitStopped, QStringLiteral("stopped before %1 held%2").arg(texts.join(QStringLiteral(" and ")), last)};
            throw CtlFailure{ExitTimeout, QStringLiteral("%1 did not hold within %2 s%3")
                                              .arg(texts.join(QStringLiteral(" and ")), secondsText(timeoutMs), last)};
        }
        RestUntil(std::min(nextPass, timeout));
    }
}

int RunWait(BoardSession &board, const CommandArgs &args)
{
    const QStringList texts = args.values(QStringLiteral("until"));
    if (texts.isEmpty())
        throw args.usageFailure();
    std::vector<WaitCondition> conditions;
    for (const QString &text : texts) {
        const WaitConditionRead read = ReadWaitCondition(text);
        if (!read.condition)
            throw CtlFailure{ExitUsage, QStringLiteral("--until ") + read.error};
        conditions.push_back(*read.condition);
    }
    const int64_t timeoutMs = TimeoutMs(args);
    const int64_t intervalMs = args.number(QStringLiteral("interval"), 0, std::numeric_limits<int32_t>::max(), 10);
    board.open();
    WaitUntil(board, conditions, timeoutMs, intervalMs);
    return ExitDone;
}
