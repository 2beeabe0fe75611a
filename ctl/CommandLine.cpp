/*
 * Reads the options that come before the command, finds the command's row in the command table and
 * passes the remaining arguments to it, either directly or through a group such as "ram". RunCtl
 * is the entry point: it reports the settings files it passes by, runs the command, closes stdout
 * after a normal return, and turns a CtlFailure into one line on stderr plus its status; any other
 * std::exception ends with status 70. ReadableRegisters and CommandFile are shared by the
 * commands, and both throw before the board is sent anything.
 */
#include "ctl/CommandLine.h"

#include "ctl/CommandArgs.h"
#include "ctl/CommandTable.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "files/CheckedSave.h"
#include "ram/RamFileIo.h"
#include "registers/RegisterText.h"
#include "tools/ProgramVersion.h"
#include "settings/RememberedSettings.h"

#include <algorithm>

namespace {

QString overview()
{
    QString text = QStringLiteral(
        "Usage: krv836ctl [--port DEVICE | --simulate] COMMAND [ARGUMENTS]\n"
        "\n"
        "The KRV836 evaluation board from the command line.\n"
        "\n"
        "Options before the command:\n"
        "  --port DEVICE   the board's port, as the window lists it (ttyUSB0, COM3, /dev/pts/4);\n"
        "                  without it, the port in KRV836_PORT, else the port of a recognised board\n"
        "  --simulate      a simulated board on a pseudo-terminal\n"
        "  -h, --help      this text; COMMAND --help tells about one command\n"
        "  --version       the program's version\n"
        "\n"
        "Commands:\n");
    // A row's overview line is padded to 29 characters but never cut, so a longer one (ram calc's
    // synopsis is 41 characters) pushes its summary further right.
    for (const CtlCommand &command : CtlCommands())
        text += QStringLiteral("  %1  %2\n").arg(command.overviewLine().leftJustified(29), command.summary);
    return text + QStringLiteral(
        "\n"
        "Registers by name (any letter case) or address (decimal, 0x hex or 0b binary). A FILE to\n"
        "write may be - for stdout, a regular file (replaced only when complete), a character\n"
        "device or a FIFO (written to where it is).\n"
        "\n"
        "Exit status: 0 done; 1 usage or bad input (nothing sent); 2 the board failed\n"
        "(no reply in time, a status other than 100, the device lost, no board's port); 3 a file\n"
        "could not be read or written; 4 a wait timed out; 130 Ctrl+C stopped a RAM transfer or\n"
        "a wait.");
}

// The word that starts a command's name: "ram" for "ram read".
QString firstWord(const QString &name)
{
    // For a name without a space this is the whole name, which is how runCommand tells a
    // single-word command (name equals the word) from a group member.
    return name.section(QLatin1Char(' '), 0, 0);
}

// A command of a group, named by the word after the group's ("ram read FILE").
int runGroupCommand(const QString &group, BoardSession &board, QStringList args)
{
    // Members are collected in table order, so for "ram" the usage reads "ram (read | write |
    // calc) ...".
    std::vector<const CtlCommand *> members;
    QStringList words;
    for (const CtlCommand &command : CtlCommands())
        if (firstWord(command.name) == group) {
            members.push_back(&command);
            words << command.name.section(QLatin1Char(' '), 1);
        }
    const QString usage = QStringLiteral("%1 (%2) ...").arg(group, words.join(QStringLiteral(" | ")));
    if (args.isEmpty())
        throw CtlFailure{ExitUsage, QStringLiteral("usage: krv836ctl %1").arg(usage)};
    const QString word = args.takeFirst();
    // The subcommand word must match exactly, letter case included; "ram read --help" lands here
    // with "read" and reaches that row's own help.
    for (const CtlCommand *command : members)
        if (command->name == group + QLatin1Char(' ') + word)
            return RunCommandRow(*command, board, args);
    // Only a bare "ram --help" reaches this point; a group with no entry in CtlCommandGroups
    // prints just the usage line.
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
        const auto &groups = CtlCommandGroups();
        const auto help =
            std::find_if(groups.begin(), groups.end(), [&group](const CtlCommandGroup &g) { return g.name == group; });
        PrintOut(QStringLiteral("Usage: krv836ctl %1\n\n%2").arg(usage, help != groups.end() ? help->help : QString()));
        return ExitDone;
    }
    throw CtlFailure{ExitUsage, QStringLiteral("no %1 command \"%2\" (usage: krv836ctl %3)").arg(group, word, usage)};
}

// A failure of the checked save, as krv836ctl reports it: the path, why, and what follows.
template <typename Action>
void withFileFailure(const QString &path, const QString &after, Action action)
{
    // Only std::runtime_error and its subclasses become exit status 3, for example "out.bin:
    // reason; nothing sent"; any other exception passes through to RunCtl.
    try {
        action();
    } catch (const std::runtime_error &e) {
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2%3").arg(path, QString::fromUtf8(e.what()), after)};
    }
}

// The options before the command, then the command; its exit status, or a CtlFailure thrown.
int runCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The first positional argument (the command word) ends option parsing here, so "get --json X"
    // leaves "--json" for the command's own parser instead of rejecting it as unknown.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("DEVICE"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"), QString());
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption versionOption(QStringLiteral("version"), QString());
    parser.addOptions({portOption, simulateOption, helpOption, versionOption});
    if (!parser.parse(arguments))
        throw CtlFailure{ExitUsage, parser.errorText() + QStringLiteral(" (krv836ctl --help lists the commands)")};
    QStringList rest = parser.positionalArguments();
    // --version is checked before --help and the command, so "--version --help get" only prints
    // the version.
    if (parser.isSet(versionOption)) {
        PrintOut(QStringLiteral("krv836ctl ") + QString::fromLatin1(ProgramVersion));
        return ExitDone;
    }
    // Any argument after "help" is ignored. With no command and no --help, the overview goes to
    // stderr with exit status 1; a request for help gets it on stdout with 0.
    if (parser.isSet(helpOption) || rest.isEmpty() || rest.first() == QLatin1String("help")) {
        if (rest.isEmpty() && !parser.isSet(helpOption)) {
            PrintErr(overview());
            return ExitUsage;
        }
        PrintOut(overview());
        return ExitDone;
    }
    // This is checked only once a command is present, so "--port X --simulate --help" still prints
    // the overview.
    if (parser.isSet(portOption) && parser.isSet(simulateOption))
        throw CtlFailure{ExitUsage, QStringLiteral("--port and --simulate exclude each other")};
    const QString word = rest.takeFirst();
    const std::vector<CtlCommand> &commands = CtlCommands();
    // The first row whose first word matches is found; for "ram" that is "ram read", whose name
    // differs from the word, so the group path is taken below.
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&word](const CtlCommand &command) { return firstWord(command.name) == word; });
    if (found == commands.end())
        throw CtlFailure{ExitUsage, QStringLiteral("no command \"%1\" (krv836ctl --help lists them)").arg(word)};
    // The board is opened by the command that talks to it, after its own arguments are checked.
    const bool simulate = parser.isSet(simulateOption);
    // With --simulate no port name is passed; otherwise NamedPort gets --port's value, which is
    // empty when the option is absent.
    BoardSession board({simulate ? QString() : NamedPort(parser.value(portOption)), simulate});
    if (found->name != word)
        return runGroupCommand(word, board, rest);
    return RunCommandRow(*found, board, rest);
}

} // namespace

// Keeps the given order and duplicates; an empty list gives an empty vector. The register lookup
// fails before readability is checked.
std::vector<const RegisterInfo *> ReadableRegisters(const QStringList &names)
{
    std::vector<const RegisterInfo *> registers;
    for (const QString &name : names) {
        const RegisterInfo *reg = FindRegister(name);
        if (!reg)
            throw CtlFailure{ExitUsage, QStringLiteral("no register named \"%1\"").arg(name)};
        if (const QString why = WhyNotReadable(*reg); !why.isEmpty())
            throw CtlFailure{ExitUsage, why};
        registers.push_back(reg);
    }
    return registers;
}

bool IsStdoutFile(const QString &path)
{
    return path == QLatin1String("-");
}

QString CommandFileName(const QString &path)
{
    return IsStdoutFile(path) ? QStringLiteral("standard output") : path;
}

// The save target is made here, before the command sends anything, so a path that cannot be saved
// fails with "; nothing sent" appended.
CommandFile::CommandFile(const QString &path)
    : m_path(path)
{
    if (!IsStdoutFile(path))
        withFileFailure(path, QStringLiteral("; nothing sent"), [this] { m_target.emplace(m_path); });
}

// A save failure gets no suffix, because by now the board may have been sent data; a stdout write
// failure is thrown by WriteOut itself with status 3.
void CommandFile::save(const QByteArray &data)
{
    if (!m_target)
        WriteOut(data);
    else
        withFileFailure(m_path, QString(), [&] { m_target->save(data); });
}

// CloseOut sits inside the try, so a failure at close is still reported with its status 3; on a
// failed run stdout is not closed here.
int RunCtl(const QStringList &arguments)
{
    // Settings files are read from the first port discovery on; one that would hang or flood
    // the program is passed by, and said so.
    for (const QString &line : PassByIrregularSettingsFiles())
        PrintErr(QStringLiteral("krv836ctl: ") + line);
    try {
        const int status = runCommand(arguments);
        CloseOut();
        return status;
    } catch (const CtlFailure &failure) {
        PrintErr(QStringLiteral("krv836ctl: ") + failure.message);
        return failure.status;
    } catch (const std::exception &e) {
        // Every failure the commands expect is a CtlFailure: this one is the program's own.
        PrintErr(QStringLiteral("krv836ctl: internal error: ") + QString::fromUtf8(e.what()));
        return ExitInternal;
    }
}
