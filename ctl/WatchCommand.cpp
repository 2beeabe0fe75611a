// watch: registers read round-robin, one output line per complete pass, until a count, a
// duration or Ctrl+C ends it.
#include "ctl/CommandLine.h"
#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlFailure.h"
#include "ctl/WatchOutput.h"
#include "registers/StatusPoll.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <limits>

namespace {

// The status poll's cycle, without the registers it reads only on request.
std::vector<const RegisterInfo *> pollRegisters()
{
    std::vector<const RegisterInfo *> registers;
    for (const PollEntry &entry : PollTable())
        if (entry.Group >= 0)
            registers.push_back(&RegisterAt(entry.Address));
    return registers;
}

} // namespace

int RunWatch(BoardSession &board, const QStringList &args)
{
    const QString usage = QStringLiteral("watch [--interval MS] [--count N] [--duration S] [--csv | --json] [REG...]");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Polls registers round-robin (by default those of the window's status poll) as fast as the "
                       "link allows, or a pass every --interval ms, and prints one line per pass with its time in "
                       "ms since the start. Ctrl+C ends it after the output of the last complete pass."));
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("Starts a pass every <ms>."), QStringLiteral("ms"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Stops after <n> passes."), QStringLiteral("n"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("Stops after <s> seconds."), QStringLiteral("s"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Prints CSV: the time and each register's number."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Prints a JSON object per pass."));
    parser.addOptions({interval, count, duration, csv, json});
    parser.addPositionalArgument(QStringLiteral("REG"), QStringLiteral("A register name or address."), QStringLiteral("[REG...]"));
    if (!ParseCommandLine(parser, usage, args))
        return ExitDone;
    if (parser.isSet(csv) && parser.isSet(json))
        throw CtlFailure{ExitUsage, QStringLiteral("--csv and --json exclude each other")};

    std::vector<const RegisterInfo *> registers = ReadableRegisters(parser.positionalArguments());
    if (registers.empty())
        registers = pollRegisters();
    constexpr int64_t Most = std::numeric_limits<int32_t>::max();
    const int64_t intervalMs = parser.isSet(interval) ? OptionNumber(QStringLiteral("interval"), parser.value(interval), 0, Most) : 0;
    const int64_t passes = parser.isSet(count) ? OptionNumber(QStringLiteral("count"), parser.value(count), 1, Most) : -1;
    const int64_t seconds = parser.isSet(duration) ? OptionNumber(QStringLiteral("duration"), parser.value(duration), 1, Most) : -1;

    const WatchOutput output(parser.isSet(csv) ? WatchFormat::Csv : parser.isSet(json) ? WatchFormat::Json : WatchFormat::Table,
                             registers);
    board.open();
    CatchInterrupt();
    if (const QString header = output.header(); !header.isEmpty())
        PrintOut(header);
    QElapsedTimer clock;
    clock.start();
    std::vector<uint32_t> words(registers.size());
    for (int64_t pass = 0; passes < 0 || pass < passes; ++pass) {
        const QDeadlineTimer nextPass(intervalMs, Qt::PreciseTimer);
        const double stamp = double(clock.nsecsElapsed()) / 1e6;
        if (StopRequested())
            return ExitDone; // the pass is not complete: it is not printed
        words = board.readAll(registers);
        PrintOut(output.line(stamp, words));
        // A pass that would start at or after the end of the duration is not started.
        const qint64 nextStartMs = clock.elapsed() + nextPass.remainingTime();
        if (StopRequested() || (seconds >= 0 && nextStartMs >= seconds * 1000))
            break;
        RestUntil(nextPass);
    }
    return ExitDone;
}
