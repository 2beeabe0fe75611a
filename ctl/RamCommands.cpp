// ram read, ram write and ram calc: the whole sine-wave RAM to and from RAM files in the window's
// format, and the waveform calculator without its window.
#include "calc/Waveform.h"
#include "calc/WaveformRun.h"
#include "ctl/CommandArgs.h"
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
#include "text/FloatSpinText.h"
#include "text/IntegerText.h"

#include <limits>
#include <stdexcept>

namespace {

// Why a transfer ended before its end, in words: the device lost as krv836ctl says it, else as
// the transfer says it.
QString transferFailureText(BoardSession &board, const RamTransferResult &result)
{
    return result.aborted ? board.failureText({CarriedOut::Outcome::Aborted})
                          : board.onDevice(RamTransferFailureText(result));
}

// A transfer that Ctrl+C stopped, once the exchange in flight was done: where, and what follows.
CtlFailure transferStopped(const RamTransferResult &result, const QString &after)
{
    return {ExitStopped, QStringLiteral("stopped at entry %1 of %2; %3").arg(result.entriesDone).arg(RamEntries).arg(after)};
}

// What a transfer asks of krv836ctl as it goes: the progress bar, and whether Ctrl+C was pressed
// (the transfer then ends after the exchange in flight instead of the program ending).
RamTransferHooks transferHooks(ProgressBar &bar)
{
    CatchInterrupt();
    RamTransferHooks hooks;
    hooks.progress = [&bar](int n) { bar.update(n + 1); };
    hooks.stop = StopRequested;
    return hooks;
}

// The whole RAM, read with a progress bar; throws with how far it got.
RamValues readRam(BoardSession &board, const QString &what, const QString &whenFailed, const QString &whenStopped)
{
    RamValues values{};
    ProgressBar bar(what, RamEntries);
    RamTransferHooks hooks = transferHooks(bar);
    hooks.cell = [&](int entry, uint16_t value) { values[size_t(entry)] = value; };
    const RamTransferResult result = board.run(ReadRam(board.link(), std::move(hooks)));
    if (result.stopped)
        throw transferStopped(result, whenStopped);
    if (!result.complete)
        // Entries are kept once they are certain, in order: the first one not read tells where it failed.
        throw CtlFailure{ExitBoard, QStringLiteral("%1 failed in entries %2..%3 of %4: %5; %6")
                                        .arg(what)
                                        .arg(result.entriesDone)
                                        .arg(result.unitEnd - 1)
                                        .arg(RamEntries)
                                        .arg(transferFailureText(board, result), whenFailed)};
    return values;
}

void writeRam(BoardSession &board, const RamValues &values, bool verify)
{
    {
        ProgressBar bar(QStringLiteral("RAM write"), RamEntries);
        const RamTransferResult result = board.run(WriteRam(board.link(), values, transferHooks(bar)));
        if (!result.complete) {
            // Only entries known to be written count; the first after them is the one named.
            const QString after = result.entriesDone > 0
                                      ? QStringLiteral("entries 0..%1 were written").arg(result.entriesDone - 1)
                                      : QStringLiteral("no entry is known to be written");
            if (result.stopped)
                throw transferStopped(result, after);
            throw CtlFailure{ExitBoard, QStringLiteral("RAM write failed in entries %1..%2 of %3: %4; %5")
                                            .arg(result.entriesDone)
                                            .arg(result.unitEnd - 1)
                                            .arg(RamEntries)
                                            .arg(transferFailureText(board, result), after)};
        }
    }
    if (!verify)
        return;
    const QString notVerified = QStringLiteral("the RAM was written, not verified");
    const RamValues read = readRam(board, QStringLiteral("RAM verify"), notVerified, notVerified);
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

// Why an entry of a RAM file cannot be written: no number, or a value outside the RAM's 12 bits.
struct BadEntry {
    int entry;
    QString why;
};

// The first entry that cannot be written, if any. unreadable: the first piece of the file that
// was no number (its cell reads "00").
std::optional<BadEntry> firstBadEntry(const QStringList &cells, std::optional<int> unreadable)
{
    for (int entry = 0; entry < RamEntries; ++entry) {
        const std::optional<uint32_t> value = RamCellValue(cells[entry]);
        if (!value || entry == unreadable)
            return BadEntry{entry, cells[entry].isEmpty() ? QStringLiteral("has no value") : QStringLiteral("is not a number")};
        if (*value > uint32_t(WaveMax)) {
            // The cell holds the number's 32 bits: a negative one is shown as the file gives it.
            const QString number = int32_t(*value) < 0 ? QString::number(int32_t(*value))
                                                        : QStringLiteral("0x") + cells[entry];
            return BadEntry{entry, QStringLiteral("is %1, outside 0..0x%2").arg(number, HexText(uint32_t(WaveMax), 3))};
        }
    }
    return std::nullopt;
}

} // namespace

int RunRamRead(BoardSession &board, const CommandArgs &args)
{
    const QString path = args.positionals().first();
    CommandFile target(path);
    board.open();
    const QString file = CommandFileName(path);
    const RamValues values = readRam(board, QStringLiteral("RAM read"), file + QStringLiteral(" was not written"),
                                     QStringLiteral("nothing was written to ") + file);
    QStringList cells;
    cells.reserve(RamEntries);
    for (const uint16_t value : values)
        cells << ReadCellText(value);
    target.save(FormatRamFile(cells));
    return ExitDone;
}

int RunRamWrite(BoardSession &board, const CommandArgs &args)
{
    const QString path = args.positionals().first();
    // The window reads a piece that is no number as 0; a script is told instead.
    QStringList cells(RamEntries);
    std::optional<int> unreadable;
    try {
        if (!LoadRamFile(path, cells, &unreadable))
            throw CtlFailure{ExitFile, QStringLiteral("%1: the file could not be read to its end").arg(path)};
    } catch (const std::runtime_error &e) {
        throw CtlFailure{ExitFile, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()))};
    }
    if (const std::optional<BadEntry> bad = firstBadEntry(cells, unreadable))
        throw CtlFailure{ExitUsage, QStringLiteral("%1: entry %2 (line %3, item %4) %5; nothing sent")
                                        .arg(path)
                                        .arg(bad->entry)
                                        .arg(bad->entry / RamColumns + 1)
                                        .arg(bad->entry % RamColumns + 1)
                                        .arg(bad->why)};
    const RamValues values = *RamValuesFromCells(cells); // every cell was checked above
    board.open();
    writeRam(board, values, args.isSet(QStringLiteral("verify")));
    return ExitDone;
}

int RunRamCalc(BoardSession &board, const CommandArgs &args)
{
    const QString path = args.positionals().first();
    const bool expr = args.isSet(QStringLiteral("expr"));
    const bool offsetGiven = args.isSet(QStringLiteral("offset"));
    const bool scaleGiven = args.isSet(QStringLiteral("scale"));
    const bool write = args.isSet(QStringLiteral("write"));
    const bool verify = args.isSet(QStringLiteral("verify"));
    if (expr == args.isSet(QStringLiteral("harmonics")))
        throw CtlFailure{ExitUsage,
                         QStringLiteral("give either --expr or --harmonics (usage: krv836ctl %1)").arg(args.usage())};
    if (expr && (offsetGiven || scaleGiven))
        throw CtlFailure{ExitUsage, QStringLiteral("--offset and --scale belong to --harmonics")};
    if (verify && !write)
        throw CtlFailure{ExitUsage, QStringLiteral("--verify belongs to --write")};
    CommandFile target(path);

    WaveTable table;
    WaveRunOutcome outcome;
    if (expr) {
        outcome = RunExpression(args.value(QStringLiteral("expr")), table);
    } else {
        const HarmonicsReading reading = ReadHarmonics(args.value(QStringLiteral("harmonics")));
        if (!reading.harmonics)
            throw CtlFailure{ExitUsage, reading.error};
        constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
        constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
        const auto offset = int32_t(args.number(QStringLiteral("offset"), Lowest, Highest, 0));
        std::optional<long double> scale;
        if (scaleGiven) {
            const QString text = args.value(QStringLiteral("scale"));
            scale = FloatSpinNumber(text);
            if (!scale)
                throw CtlFailure{ExitUsage, QStringLiteral("--scale: \"%1\" is not a number").arg(text)};
        }
        try {
            const std::vector<long double> sum = HarmonicSum(*reading.harmonics);
            if (!scale)
                scale = ShownAutoscale(sum, offset);
            outcome.overflow = ScaleHarmonics(sum, offset, *scale, table);
        } catch (const EMathError &e) {
            throw CtlFailure{ExitUsage, QString::fromUtf8(e.what())};
        }
        // On stderr when the RAM file goes to stdout, which then holds the file alone.
        const QString scaleLine = QStringLiteral("Scale: ") + FloatSpinText(*scale);
        if (IsStdoutFile(path))
            PrintErr(scaleLine);
        else
            PrintOut(scaleLine);
    }
    if (!outcome.fits())
        throw CtlFailure{ExitUsage, outcome.message() + QStringLiteral(" Nothing written.")};
    const QStringList cells = RamCellTexts(table.RamValues);
    target.save(FormatRamFile(cells));
    if (write) {
        board.open();
        writeRam(board, *RamValuesFromCells(cells), verify);
    }
    return ExitDone;
}
