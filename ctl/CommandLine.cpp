#include "ctl/CommandLine.h"

#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "files/CheckedSave.h"
#include "ram/RamFileIo.h"
#include "registers/RegisterText.h"
#include "tools/ProgramVersion.h"
#include "text/IntegerText.h"
#include "settings/RememberedSettings.h"

#include <functional>
#include <map>

namespace {

const QString Program = QStringLiteral("krv836ctl");

QString overview()
{
    return QStringLiteral(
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
        "Commands:\n"
        "  ports                          the serial ports, the preselected one marked\n"
        "  get REG...                     read registers (name or address)\n"
        "  set REG=VALUE... [--wait-target]  write registers in the order given\n"
        "  apply [--allow-motion] FILE    write a register file, checked whole first\n"
        "  dump FILE                      read the registers into a register file\n"
        "  watch [REG...]                 poll registers, one line per pass\n"
        "  wait --until CONDITION         read registers until a condition holds\n"
        "  ram read FILE                  the sine-wave RAM into a RAM file\n"
        "  ram write [--verify] FILE      a RAM file into the sine-wave RAM\n"
        "  ram calc (--expr E | --harmonics H) FILE   compute a RAM file\n"
        "  version                        the chip version\n"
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

// A failure of the checked save, as krv836ctl reports it: the path, why, and what follows.
template <typename Action>
void withFileFailure(const QString &path, const QString &after, Action action)
{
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
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("DEVICE"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"), QString());
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption versionOption(QStringLiteral("version"), QString());
    parser.addOptions({portOption, simulateOption, helpOption, versionOption});
    if (!parser.parse(arguments))
        throw CtlFailure{ExitUsage, parser.errorText() + QStringLiteral(" (krv836ctl --help lists the commands)")};
    QStringList rest = parser.positionalArguments();
    if (parser.isSet(versionOption)) {
        PrintOut(QStringLiteral("krv836ctl ") + QString::fromLatin1(ProgramVersion));
        return ExitDone;
    }
    if (parser.isSet(helpOption) || rest.isEmpty() || rest.first() == QLatin1String("help")) {
        if (rest.isEmpty() && !parser.isSet(helpOption)) {
            PrintErr(overview());
            return ExitUsage;
        }
        PrintOut(overview());
        return ExitDone;
    }
    if (parser.isSet(portOption) && parser.isSet(simulateOption))
        throw CtlFailure{ExitUsage, QStringLiteral("--port and --simulate exclude each other")};
    const QString command = rest.takeFirst();
    if (command == QLatin1String("ports"))
        return RunPorts(rest);

    using BoardCommand = std::function<int(BoardSession &, const QStringList &)>;
    const std::map<QString, BoardCommand> commands{
        {QStringLiteral("get"), RunGet},       {QStringLiteral("set"), RunSet},
        {QStringLiteral("apply"), RunApply},   {QStringLiteral("dump"), RunDump},
        {QStringLiteral("watch"), RunWatch},   {QStringLiteral("wait"), RunWait},
        {QStringLiteral("ram"), RunRam},       {QStringLiteral("version"), RunVersion},
    };
    const auto found = commands.find(command);
    if (found == commands.end())
        throw CtlFailure{ExitUsage, QStringLiteral("no command \"%1\" (krv836ctl --help lists them)").arg(command)};
    const bool simulate = parser.isSet(simulateOption);
    BoardSession board({simulate ? QString() : NamedPort(parser.value(portOption)), simulate});
    return found->second(board, rest);
}

} // namespace

bool ParseCommandLine(QCommandLineParser &parser, const QString &usage, const QStringList &args)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    if (!parser.parse(QStringList{Program} + args))
        throw CtlFailure{ExitUsage, QStringLiteral("%1 (usage: krv836ctl %2)").arg(parser.errorText(), usage)};
    if (!parser.isSet(help))
        return true;
    QString text = parser.helpText();
    text = QStringLiteral("Usage: krv836ctl ") + usage + text.mid(text.indexOf(QLatin1Char('\n')));
    PrintOut(text.trimmed());
    return false;
}

QStringList Positionals(const QCommandLineParser &parser, const QString &usage, int min, int max)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < min || (max >= 0 && positional.size() > max))
        throw CtlFailure{ExitUsage, QStringLiteral("usage: krv836ctl %1").arg(usage)};
    return positional;
}

int64_t OptionNumber(const QString &option, const QString &text, int64_t min, int64_t max)
{
    const std::optional<int64_t> number = ReadInteger(QStringView(text).trimmed(), min, max);
    if (!number)
        throw CtlFailure{ExitUsage, QStringLiteral("--%1: \"%2\" is not a whole number in %3..%4").arg(option, text).arg(min).arg(max)};
    return *number;
}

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

void CheckCommandFile(const QString &path)
{
    if (!IsStdoutFile(path))
        withFileFailure(path, QStringLiteral("; nothing sent"), [&path] { CheckSaveTarget(path); });
}

void SaveCommandFile(const QString &path, const QByteArray &data)
{
    if (IsStdoutFile(path))
        WriteOut(data);
    else
        withFileFailure(path, QString(), [&] { SaveWholeFile(path, data); });
}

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
        PrintErr(QStringLiteral("krv836ctl: ") + QString::fromUtf8(e.what()));
        return ExitUsage;
    }
}
