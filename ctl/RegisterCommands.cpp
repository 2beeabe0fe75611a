// get, set, apply, dump, version and ports: registers and the chip by name, one exchange each.
#include "ctl/CommandArgs.h"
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

} // namespace

int RunPorts(BoardSession &, const CommandArgs &args)
{
    const bool json = args.isSet(QStringLiteral("json"));
    const QStringList ports = DiscoverPlatformPorts({});
    const int preselected = PreselectedPort(ports);
    QStringList list; // JSON objects
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QString name = PortOfListedItem(ports[i]);
        const QString label = ports[i].mid(name.size()).trimmed();
        if (json)
            list << JsonObjectText({{QStringLiteral("port"), name},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("device"), DeviceOfListedPort(ports[i])},
                                    {QStringLiteral("preselected"), i == preselected}});
        else
            PrintOut((i == preselected ? QStringLiteral("* ") : QStringLiteral("  ")) + ports[i]);
    }
    if (json)
        PrintOut(JsonArrayText(list));
    return ExitDone;
}

int RunGet(BoardSession &board, const CommandArgs &args)
{
    const bool json = args.isSet(QStringLiteral("json"));
    const std::vector<const RegisterInfo *> registers = ReadableRegisters(args.positionals());
    board.open();
    QStringList values; // JSON objects, in the order asked
    const std::vector<uint32_t> words = board.readAll(registers);
    for (size_t i = 0; i < registers.size(); ++i) {
        const RegisterInfo *reg = registers[i];
        const uint32_t word = words[i];
        if (json)
            values << JsonObjectText({{QStringLiteral("name"), ReadName(*reg)},
                                      {QStringLiteral("address"), reg->address},
                                      {QStringLiteral("value"), qint64(RegisterNumber(*reg, word))},
                                      {QStringLiteral("text"), RegisterValueText(*reg, word)},
                                      {QStringLiteral("raw"), RawHexText(word)}});
        else
            PrintOut(QStringLiteral("%1 = %2 (%3)").arg(ReadName(*reg), RegisterValueText(*reg, word), RawHexText(word)));
    }
    if (json)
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

int RunSet(BoardSession &board, const CommandArgs &args)
{
    std::vector<RegisterAssignment> writes;
    for (const QString &text : args.positionals()) {
        writes.push_back(ReadAssignment(text));
        if (!writes.back().reg)
            throw CtlFailure{ExitUsage, writes.back().error};
    }
    const bool waitTarget = args.isSet(QStringLiteral("wait-target"));
    if (args.isSet(QStringLiteral("timeout")) && !waitTarget)
        throw CtlFailure{ExitUsage, QStringLiteral("--timeout goes with --wait-target")};
    const int64_t timeoutMs = TimeoutMs(args);
    board.open();
    for (const RegisterAssignment &write : writes)
        board.write(*write.reg, write.value);
    if (waitTarget)
        if (const std::optional<WaitCondition> reached = targetReached(board))
            WaitUntil(board, {*reached}, timeoutMs, 10);
    return ExitDone;
}

int RunApply(BoardSession &board, const CommandArgs &args)
{
    const QString path = args.positionals().first();
    const RegisterFileContents contents = ReadRegisterFile(readFile(path));
    const ProfileWrites plan = PlanProfileWrites(contents.writes, args.isSet(QStringLiteral("allow-motion")));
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

int RunDump(BoardSession &board, const CommandArgs &args)
{
    const QString path = args.positionals().first();
    CommandFile target(path);
    board.open();
    const std::vector<const RegisterInfo *> readable = DumpRegisters();
    const std::vector<uint32_t> words = board.readAll(readable);
    std::vector<DumpedRegister> dumped;
    for (size_t i = 0; i < readable.size(); ++i)
        dumped.push_back({readable[i], words[i]});
    const QByteArray file = FormatRegisterDump(
        dumped, QStringLiteral("KRV836 registers read from %1 on %2")
                    .arg(PortNameOfDevice(board.device()), QDateTime::currentDateTime().toString(Qt::ISODate)));
    target.save(file);
    return ExitDone;
}

int RunVersion(BoardSession &board, const CommandArgs &args)
{
    board.open();
    const uint32_t word = board.read(RegisterAt(Reg::CHIP_VERSION));
    if (args.isSet(QStringLiteral("json")))
        PrintOut(JsonObjectText({{QStringLiteral("version"), ChipVersionText(word)}, {QStringLiteral("raw"), RawHexText(word)}}));
    else
        PrintOut(ChipVersionText(word));
    return ExitDone;
}
