#include "ctl/CommandArgs.h"

#include "ctl/Console.h"
#include "text/IntegerText.h"

#include <algorithm>
#include <stdexcept>

CommandArgs::CommandArgs(const CtlCommand &command, const QCommandLineParser &parser)
    : m_command(command)
    , m_parser(parser)
{
}

const QString &CommandArgs::knownOption(const QString &option) const
{
    const bool known = std::any_of(m_command.options.begin(), m_command.options.end(),
                                   [&option](const QCommandLineOption &o) { return o.names().contains(option); });
    if (!known)
        throw std::logic_error("krv836ctl " + m_command.name.toStdString() + " has no option --"
                               + option.toStdString());
    return option;
}

bool CommandArgs::isSet(const QString &option) const
{
    return m_parser.isSet(knownOption(option));
}

QString CommandArgs::value(const QString &option) const
{
    return m_parser.value(knownOption(option));
}

QStringList CommandArgs::values(const QString &option) const
{
    return m_parser.values(knownOption(option));
}

QStringList CommandArgs::positionals() const
{
    return m_parser.positionalArguments();
}

int64_t CommandArgs::number(const QString &option, int64_t min, int64_t max, int64_t fallback) const
{
    if (!isSet(option))
        return fallback;
    const QString text = value(option);
    const std::optional<int64_t> number = ReadInteger(QStringView(text).trimmed(), min, max);
    if (!number)
        throw CtlFailure{ExitUsage, QStringLiteral("--%1: \"%2\" is not a whole number in %3..%4")
                                        .arg(option, text)
                                        .arg(min)
                                        .arg(max)};
    return *number;
}

CtlFailure CommandArgs::usageFailure() const
{
    return {ExitUsage, QStringLiteral("usage: krv836ctl %1").arg(m_command.usage)};
}

int RunCommandRow(const CtlCommand &command, BoardSession &board, const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.description);
    parser.addOptions(command.options);
    if (!command.arguments.name.isEmpty())
        parser.addPositionalArgument(command.arguments.name, command.arguments.help);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    if (!parser.parse(QStringList{QStringLiteral("krv836ctl")} + args))
        throw CtlFailure{ExitUsage, QStringLiteral("%1 (usage: krv836ctl %2)").arg(parser.errorText(), command.usage)};
    if (parser.isSet(help)) {
        // Qt's usage line knows neither the command's words nor how its options go together.
        const QString text = parser.helpText();
        const QString afterUsage = text.mid(text.indexOf(QLatin1Char('\n')));
        PrintOut((QStringLiteral("Usage: krv836ctl ") + command.usage + afterUsage).trimmed());
        return ExitDone;
    }
    const CommandArgs parsed(command, parser);
    const qsizetype count = parsed.positionals().size();
    if (count < command.arguments.min || (command.arguments.max >= 0 && count > command.arguments.max))
        throw parsed.usageFailure();
    return command.run(board, parsed);
}
