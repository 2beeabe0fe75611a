// watch: registers read round-robin, one output line per complete pass, until a count, a
// duration or Ctrl+C ends it.
#include "ctl/CommandArgs.h"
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

int RunWatch(BoardSession &board, const CommandArgs &args)
{
    const bool csv = args.isSet(QStringLiteral("csv"));
    const bool json = args.isSet(QStringLiteral("json"));
    if (csv && json)
        throw CtlFailure{ExitUsage, QStringLiteral("--csv and --json exclude each other")};

    std::vector<const RegisterInfo *> registers = ReadableRegisters(args.positionals());
    if (registers.empty())
        registers = pollRegisters();
    constexpr int64_t Most = std::numeric_limits<int32_t>::max();
    const int64_t intervalMs = args.number(QStringLiteral("interval"), 0, Most, 0);
    const int64_t passes = args.number(QStringLiteral("count"), 1, Most, -1);
    const int64_t seconds = args.number(QStringLiteral("duration"), 1, Most, -1);

    const WatchOutput output(csv ? WatchFormat::Csv : json ? WatchFormat::Json : WatchFormat::Table, registers);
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
