// ram read, ram write and ram calc: the whole sine-wave RAM to and from RAM files in the window's
// format, and the waveform calculator without its window.
#include "calc/WaveformRun.h"
#include "ctl/CommandLine.h"
#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "ctl/HarmonicsOption.h"
#include "ctl/ProgressBar.h"
#include "calc/ExpressionErrors.h"
#include "ram/RamFile.h"
#include "ram/RamFileIo.h"
#include "ram/RamTable.h"
#include "ram/RamTransfer.h"
#include "widgets/FloatSpinText.h"
#include "widgets/IntegerText.h"

#include <limits>
#include <stdexcept>

namespace {

const QCommandLineOption VerifyOption(QStringLiteral("verify"),
                                      QStringLiteral("Reads the RAM back after writing and compares every entry."));

// A transfer that failed after done of total exchanges: how far it got, why, and what follows.
CtlFailure transferFailure(BoardSession &board, const QString &what, const RamTransferResult &result, int done, int total,
                           const QString &after)
{
    const QString why = board.failureText(result.aborted ? CarriedOut{CarriedOut::Outcome::Aborted, {}} : result.failure);
    return {ExitBoard, QStringLiteral("%1 failed at exchange %2 of %3: %4; %5").arg(what).arg(done + 1).arg(total).arg(why, after)};
}

// The whole RAM, read with a progress bar; throws with how far it got.
RamValues readRam(BoardSession &board, const QString &what, const QString &whenFailed)
{
    constexpr int Exchanges = RamEntries + 1; // the answers come one telegram late
    RamValues values{};
    int done = 0;
    ProgressBar bar(what, Exchanges);
    const RamTransferResult result = RamTransfer(board.link()).read(
        [&](int entry, uint16_t value) {
            values[size_t(entry)] = value;
            bar.update(done = entry + 2);
        },
        [&](int n) { bar.update(done = std::max(done, n + 1)); });
    if (!result.complete)
        throw transferFailure(board, what, result, done, Exchanges, whenFailed);
    return values;
}

void writeRam(BoardSession &board, const RamValues &values, bool verify)
{
    {
        int done = 0;
        ProgressBar bar(QStringLiteral("RAM write"), RamEntries);
        const RamTransferResult result =
            RamTransfer(board.link()).write(values, [&](int n) { bar.update(done = n + 1); });
        if (!result.complete)
            throw transferFailure(board, QStringLiteral("RAM write"), result, done, RamEntries,
                                  done > 0 ? QStringLiteral("entries 0..%1 were written").arg(done - 1)
                                           : QStringLiteral("no entry was written"));
    }
    if (!verify)
        return;
    const RamValues read = readRam(board, QStringLiteral("RAM verify"), QStringLiteral("the RAM was written, not verified"));
    int differing = 0;
    int first = -1;
    for (int entry = 0; entry < RamEntries; ++entry)
        if (read[size_t(entry)] != values[size_t(entry)] && differing++ == 0)
            first = entry;
    if (differing > 0)
        throw CtlFailure{ExitBoard, QStringLiteral("verify: %1 of %2 entries differ; the first, entry %3, reads %4 where %5 was written")
                                        .arg(differing)
                                        .arg(RamEntries)
                                        .arg(first)
                                        .arg(ReadCellText(read[size_t(first)]), ReadCellText(values[size_t(first)]))};
}

int ramRead(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("ram read FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads the whole sine-wave RAM into a RAM file (written only from a complete read)."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The RAM file to write."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    board.open();
    const RamValues values = readRam(board, QStringLiteral("RAM read"), path + QStringLiteral(" was not written"));
    QStringList cells;
    cells.reserve(RamEntries);
    for (const uint16_t value : values)
        cells << ReadCellText(value);
    SaveCommandFile(path, FormatRamFile(cells));
    return ExitDone;
}

int ramWrite(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("ram write [--verify] FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a RAM file into the sine-wave RAM; every entry is checked before anything is sent."));
    parser.addOption(VerifyOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The RAM file to write."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    // The window reads a piece that is no number as 0; a script is told instead.
    QStringList cells(RamEntries);
    std::optional<int> unreadable;
    try {
        if (!LoadRamFile(path, cells, &unreadable))
            throw CtlFailure{ExitFile, QStringLiteral("%1: the file could not be read to its end").arg(path)};
    } catch (const std::runtime_error &e) {
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()))};
    }
    int missing = -1;
    const std::optional<RamValues> values = RamValuesFromCells(cells, &missing);
    if (!values || unreadable) {
        const int bad = values ? *unreadable : std::min(missing, unreadable.value_or(missing));
        throw CtlFailure{ExitUsage, QStringLiteral("%1: entry %2 (line %3, item %4) %5; nothing sent")
                                        .arg(path)
                                        .arg(bad)
                                        .arg(bad / RamColumns + 1)
                                        .arg(bad % RamColumns + 1)
                                        .arg(cells[bad].isEmpty() ? QStringLiteral("has no value")
                                                                  : QStringLiteral("is not a number"))};
    }
    board.open();
    writeRam(board, *values, parser.isSet(VerifyOption));
    return ExitDone;
}

int ramCalc(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("ram calc (--expr EXPR | --harmonics TERMS [--offset N] [--scale S]) [--write [--verify]] FILE");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Computes a RAM table as the waveform calculator does and writes it as a RAM file; with --write, into the "
        "RAM too. TERMS: up to three sin:AMPLITUDE:FREQUENCY or cos:AMPLITUDE:FREQUENCY, comma-separated. "
        "Without --scale the harmonics are autoscaled."));
    const QCommandLineOption expr(QStringLiteral("expr"), QStringLiteral("f(x) over the entry index x."), QStringLiteral("EXPR"));
    const QCommandLineOption harmonicsOption(QStringLiteral("harmonics"), QStringLiteral("The harmonics."), QStringLiteral("TERMS"));
    const QCommandLineOption offsetOption(QStringLiteral("offset"), QStringLiteral("The offset (default 0)."), QStringLiteral("N"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("A fixed scale instead of autoscale."), QStringLiteral("S"));
    const QCommandLineOption writeOption(QStringLiteral("write"), QStringLiteral("Writes the table into the RAM too."));
    parser.addOptions({expr, harmonicsOption, offsetOption, scaleOption, writeOption, VerifyOption});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The RAM file to write."));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    const QString path = Positionals(parser, usage, 1, 1).first();
    if (parser.isSet(expr) == parser.isSet(harmonicsOption))
        throw CtlFailure{ExitUsage, QStringLiteral("give either --expr or --harmonics (usage: krv836ctl %1)").arg(usage)};
    if (parser.isSet(expr) && (parser.isSet(offsetOption) || parser.isSet(scaleOption)))
        throw CtlFailure{ExitUsage, QStringLiteral("--offset and --scale belong to --harmonics")};
    if (parser.isSet(VerifyOption) && !parser.isSet(writeOption))
        throw CtlFailure{ExitUsage, QStringLiteral("--verify belongs to --write")};

    WaveTable table;
    WaveRunOutcome outcome;
    if (parser.isSet(expr)) {
        outcome = RunExpression(parser.value(expr), table);
    } else {
        const HarmonicsReading reading = ReadHarmonics(parser.value(harmonicsOption));
        if (!reading.harmonics)
            throw CtlFailure{ExitUsage, reading.error};
        constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
        constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
        const auto offset = int32_t(
            parser.isSet(offsetOption) ? OptionNumber(QStringLiteral("offset"), parser.value(offsetOption), Lowest, Highest) : 0);
        std::optional<long double> scale;
        if (parser.isSet(scaleOption)) {
            scale = FloatSpinNumber(parser.value(scaleOption));
            if (!scale)
                throw CtlFailure{ExitUsage, QStringLiteral("--scale: \"%1\" is not a number").arg(parser.value(scaleOption))};
        }
        try {
            const std::vector<long double> sum = HarmonicSum(*reading.harmonics);
            if (!scale)
                scale = ShownAutoscale(sum, offset);
            outcome.overflow = ScaleHarmonics(sum, offset, *scale, table);
        } catch (const EMathError &e) {
            throw CtlFailure{ExitUsage, QString::fromUtf8(e.what())};
        }
        PrintOut(QStringLiteral("Scale: ") + FloatSpinText(*scale));
    }
    if (!outcome.fits())
        throw CtlFailure{ExitUsage, outcome.message() + QStringLiteral(" Nothing written.")};
    const QStringList cells = RamCellTexts(table.RamValues);
    SaveCommandFile(path, FormatRamFile(cells));
    if (parser.isSet(writeOption)) {
        board.open();
        writeRam(board, *RamValuesFromCells(cells), parser.isSet(VerifyOption));
    }
    return ExitDone;
}

} // namespace

int RunRam(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("ram (read | write | calc) ...");
    if (args.isEmpty())
        throw CtlFailure{ExitUsage, QStringLiteral("usage: krv836ctl %1").arg(usage)};
    const QString sub = args.first();
    if (sub == QLatin1String("read"))
        return ramRead(board, args.mid(1));
    if (sub == QLatin1String("write"))
        return ramWrite(board, args.mid(1));
    if (sub == QLatin1String("calc"))
        return ramCalc(board, args.mid(1));
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        PrintOut(QStringLiteral("Usage: krv836ctl %1\n\nram read FILE, ram write [--verify] FILE, ram calc ... FILE; "
                                "krv836ctl ram SUBCOMMAND --help tells more.").arg(usage));
        return ExitDone;
    }
    throw CtlFailure{ExitUsage, QStringLiteral("no ram command \"%1\" (usage: krv836ctl %2)").arg(sub, usage)};
}
