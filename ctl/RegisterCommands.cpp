// get, set, apply, dump, version and ports: registers and the chip by name, one exchange each.
#include "ctl/CommandLine.h"
#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "link/PlatformPorts.h"
#include "link/PortDiscovery.h"
#include "link/PortNames.h"
#include "ram/RamFileIo.h"
#include "registers/PollDecoders.h"
#include "registers/RegisterFile.h"
#include "registers/RegisterText.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>
#include <vector>

namespace {

const QCommandLineOption JsonOption(QStringLiteral("json"), QStringLiteral("Prints JSON, for scripts."));

void printJson(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    PrintOut(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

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
    QJsonArray list;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QString name = PortOfListedItem(ports[i]);
        const QString label = ports[i].mid(name.size()).trimmed();
        if (parser.isSet(JsonOption))
            list.append(QJsonObject{{QStringLiteral("port"), name},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("device"), DeviceOfListedPort(ports[i])},
                                    {QStringLiteral("preselected"), i == preselected}});
        else
            PrintOut((i == preselected ? QStringLiteral("* ") : QStringLiteral("  ")) + ports[i]);
    }
    if (parser.isSet(JsonOption))
        printJson(list);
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
    QJsonArray values;
    const std::vector<uint32_t> words = board.readAll(registers);
    for (size_t i = 0; i < registers.size(); ++i) {
        const RegisterInfo *reg = registers[i];
        const uint32_t word = words[i];
        if (parser.isSet(JsonOption))
            values.append(QJsonObject{{QStringLiteral("name"), ReadName(*reg)},
                                      {QStringLiteral("address"), reg->address},
                                      {QStringLiteral("value"), qint64(RegisterNumber(*reg, word))},
                                      {QStringLiteral("text"), RegisterValueText(*reg, word)},
                                      {QStringLiteral("raw"), RawHexText(word)}});
        else
            PrintOut(QStringLiteral("%1 = %2 (%3)").arg(ReadName(*reg), RegisterValueText(*reg, word), RawHexText(word)));
    }
    if (parser.isSet(JsonOption))
        printJson(values);
    return ExitDone;
}

int RunSet(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("set REG=VALUE...");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes registers in the order given. Values in decimal, 0x hex or 0b binary, within the "
                       "register's range; every value is checked before the first is sent."));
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
    board.open();
    for (const RegisterAssignment &write : writes)
        board.write(*write.reg, write.value);
    return ExitDone;
}

int RunApply(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("apply FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a register file: one NAME = VALUE a line, # comments, blank lines. Every line is "
                       "checked before anything is sent; the writes stop at the first failed exchange."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The register file."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    const RegisterFileContents contents = ReadRegisterFile(readFile(path));
    if (!contents.errors.isEmpty()) {
        for (const QString &error : contents.errors)
            PrintErr(QStringLiteral("krv836ctl: %1: %2").arg(path, error));
        throw CtlFailure{ExitUsage, QStringLiteral("%1: nothing sent").arg(path)};
    }
    board.open();
    for (const RegisterFileLine &line : contents.writes) {
        try {
            board.write(*line.reg, line.value);
        } catch (const CtlFailure &failure) {
            throw CtlFailure{failure.status, QStringLiteral("%1: line %2: %3; the lines before it were written")
                                                 .arg(path)
                                                 .arg(line.line)
                                                 .arg(failure.message)};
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
                       "what a write cannot set back stands in comments."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The register file to write."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    CheckCommandFile(path);
    board.open();
    std::vector<const RegisterInfo *> readable;
    for (const RegisterInfo &reg : Registers())
        if (WhyNotReadable(reg).isEmpty())
            readable.push_back(&reg);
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
        printJson(QJsonObject{{QStringLiteral("version"), ChipVersionText(word)}, {QStringLiteral("raw"), RawHexText(word)}});
    else
        PrintOut(ChipVersionText(word));
    return ExitDone;
}
