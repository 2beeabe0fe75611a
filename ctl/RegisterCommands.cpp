// get, set, apply, dump, version and ports: registers and the chip by name, one exchange each.
#include "ctl/CommandLine.h"
#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "ctl/JsonText.h"
#include "ctl/WaitCommand.h"
#include "link/PlatformPorts.h"
#include "link/PortDiscovery.h"
#include "link/PortNames.h"
#include "ram/RamFileIo.h"
#include "registers/MotionRegisters.h"
#include "registers/PollDecoders.h"
#include "registers/RegisterFile.h"
#include "registers/RegisterText.h"

#include <QDateTime>
#include <QFile>

#include <stdexcept>
#include <vector>

namespace {

const QCommandLineOption JsonOption(QStringLiteral("json"), QStringLiteral("Prints JSON, for scripts."));

QByteArray readFile(const QString &path)
{
    try {
        RequireRegularFile(path);
    } catch (const std::runtime_error &e) {
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()))};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2").arg(path, file.errorString())};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2").arg(path, file.errorString())};
    return bytes;
}

// The motion registers' names, for the help.
QString motionNames()
{
    QStringList names;
    for (const RegisterInfo *reg : MotionRegisters())
        names << QString::fromLatin1(reg->name);
    return names.join(QStringLiteral(", "));
}

} // namespace

int RunPorts(const QStringList &args)
{
    const QString usage = QStringLiteral("ports [--json]");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the serial ports as the window does; * marks the one it preselects."));
    parser.addOption(JsonOption);
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    Positionals(parser, usage, 0, 0);
    const QStringList ports = DiscoverPlatformPorts({});
    const int preselected = PreselectedPort(ports);
    QStringList list; // JSON objects
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QString name = PortOfListedItem(ports[i]);
        const QString label = ports[i].mid(name.size()).trimmed();
        if (parser.isSet(JsonOption))
            list << JsonObjectText({{QStringLiteral("port"), name},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("device"), DeviceOfListedPort(ports[i])},
                                    {QStringLiteral("preselected"), i == preselected}});
        else
            PrintOut((i == preselected ? QStringLiteral("* ") : QStringLiteral("  ")) + ports[i]);
    }
    if (parser.isSet(JsonOption))
        PrintOut(JsonArrayText(list));
    return ExitDone;
}

int RunGet(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("get [--json] REG...");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads registers, named as in the catalogue (X_ACTUAL, any letter case) or by address (0x21), "
                       "and prints NAME = value as the window shows it, with the raw word."));
    parser.addOption(JsonOption);
    parser.addPositionalArgument(QStringLiteral("REG"), QStringLiteral("A register name or address."), QStringLiteral("REG..."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const std::vector<const RegisterInfo *> registers = ReadableRegisters(Positionals(parser, usage, 1));
    board.open();
    QStringList values; // JSON objects, in the order asked
    const std::vector<uint32_t> words = board.readAll(registers);
    for (size_t i = 0; i < registers.size(); ++i) {
        const RegisterInfo *reg = registers[i];
        const uint32_t word = words[i];
        if (parser.isSet(JsonOption))
            values << JsonObjectText({{QStringLiteral("name"), ReadName(*reg)},
                                      {QStringLiteral("address"), reg->address},
                                      {QStringLiteral("value"), qint64(RegisterNumber(*reg, word))},
                                      {QStringLiteral("text"), RegisterValueText(*reg, word)},
                                      {QStringLiteral("raw"), RawHexText(word)}});
        else
            PrintOut(QStringLiteral("%1 = %2 (%3)").arg(ReadName(*reg), RegisterValueText(*reg, word), RawHexText(word)));
    }
    if (parser.isSet(JsonOption))
        PrintOut(JsonArrayText(values));
    return ExitDone;
}

namespace {

// What --wait-target waits for in the ramp mode the board is in: position mode for the target
// position, velocity mode for the target velocity; none in hold mode, where nothing moves.
std::optional<WaitCondition> targetReached(BoardSession &board)
{
    const int rampMode = ModeFieldsOf(board.read(RegisterAt(Reg::MODE))).rampMode;
    const BitCaption *bit = rampMode == Bits::RampMode[0].bit   ? &Bits::Status[0]
                            : rampMode == Bits::RampMode[2].bit ? &Bits::Status[1]
                                                                : nullptr;
    if (!bit)
        return std::nullopt;
    return ReadWaitCondition(QStringLiteral("STATUS:") + Caption(*bit)).condition;
}

} // namespace

int RunSet(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("set [--wait-target [--timeout S]] REG=VALUE...");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes registers in the order given. Values in decimal, 0x hex or 0b binary, within the "
                       "register's range; every value is checked before the first is sent. With --wait-target it "
                       "then waits until the move ends: STATUS \"Target pos. reached\" in position mode, \"Target "
                       "vel. reached\" in velocity mode (exit status 4 when --timeout passes first)."));
    const QCommandLineOption waitTarget(QStringLiteral("wait-target"),
                                        QStringLiteral("Waits until the ramp has reached its target."));
    const QCommandLineOption timeout = TimeoutOption();
    parser.addOptions({waitTarget, timeout});
    parser.addPositionalArgument(QStringLiteral("REG=VALUE"), QStringLiteral("A register and its new value."),
                                 QStringLiteral("REG=VALUE..."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    std::vector<RegisterAssignment> writes;
    for (const QString &text : Positionals(parser, usage, 1)) {
        writes.push_back(ReadAssignment(text));
        if (!writes.back().reg)
            throw CtlFailure{ExitUsage, writes.back().error};
    }
    if (parser.isSet(timeout) && !parser.isSet(waitTarget))
        throw CtlFailure{ExitUsage, QStringLiteral("--timeout goes with --wait-target")};
    const int64_t timeoutMs = TimeoutMs(parser, timeout);
    board.open();
    for (const RegisterAssignment &write : writes)
        board.write(*write.reg, write.value);
    if (parser.isSet(waitTarget))
        if (const std::optional<WaitCondition> reached = targetReached(board))
            WaitUntil(board, {*reached}, timeoutMs, 10);
    return ExitDone;
}

int RunApply(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("apply [--allow-motion] FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a register file: one NAME = VALUE a line, # comments, blank lines. Every line is checked before "
        "anything is sent; the writes stop at the first failed exchange. A file with a register whose write moves "
        "the motor (%1) is refused unless --allow-motion, which writes those lines after all the others.")
                                              .arg(motionNames()));
    const QCommandLineOption allowMotion(QStringLiteral("allow-motion"),
                                         QStringLiteral("Writes the registers that move the motor too, last."));
    parser.addOption(allowMotion);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The register file."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    const RegisterFileContents contents = ReadRegisterFile(readFile(path));
    const ProfileWrites plan = PlanProfileWrites(contents.writes, parser.isSet(allowMotion));
    if (!contents.errors.isEmpty() || !plan.allowed()) {
        for (const QString &error : contents.errors + plan.refused)
            PrintErr(QStringLiteral("krv836ctl: %1: %2").arg(path, error));
        throw CtlFailure{ExitUsage, QStringLiteral("%1: nothing sent%2")
                                        .arg(path, contents.errors.isEmpty()
                                                       ? QStringLiteral(" (--allow-motion writes the lines that move the motor, last)")
                                                       : QString())};
    }
    board.open();
    for (size_t i = 0; i < plan.writes.size(); ++i) {
        const RegisterFileLine &line = plan.writes[i];
        try {
            board.write(*line.reg, line.value);
        } catch (const CtlFailure &failure) {
            const std::vector<RegisterFileLine> written(plan.writes.begin(), plan.writes.begin() + std::ptrdiff_t(i));
            const QString before = written.empty() ? QStringLiteral("nothing was written before it")
                                   : written.size() == 1 ? QStringLiteral("%1 was written before it").arg(LineList(written))
                                                         : QStringLiteral("%1 were written before it").arg(LineList(written));
            throw CtlFailure{failure.status,
                             QStringLiteral("%1: line %2: %3; %4").arg(path).arg(line.line).arg(failure.message, before)};
        }
    }
    return ExitDone;
}

int RunDump(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("dump FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads every readable register into a register file that apply takes back (- for stdout); "
                       "the registers whose write moves the motor and what a write cannot set back stand in comments, "
                       "with the reason."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The register file to write."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    CheckCommandFile(path);
    board.open();
    const std::vector<const RegisterInfo *> readable = DumpRegisters();
    const std::vector<uint32_t> words = board.readAll(readable);
    std::vector<DumpedRegister> dumped;
    for (size_t i = 0; i < readable.size(); ++i)
        dumped.push_back({readable[i], words[i]});
    const QByteArray file = FormatRegisterDump(
        dumped, QStringLiteral("KRV836 registers read from %1 on %2")
                    .arg(board.device(), QDateTime::currentDateTime().toString(Qt::ISODate)));
    SaveCommandFile(path, file);
    return ExitDone;
}

int RunVersion(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("version [--json]");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads the chip version, as the window shows it."));
    parser.addOption(JsonOption);
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    Positionals(parser, usage, 0, 0);
    board.open();
    const uint32_t word = board.read(RegisterAt(Reg::CHIP_VERSION));
    if (parser.isSet(JsonOption))
        PrintOut(JsonObjectText({{QStringLiteral("version"), ChipVersionText(word)}, {QStringLiteral("raw"), RawHexText(word)}}));
    else
        PrintOut(ChipVersionText(word));
    return ExitDone;
}
