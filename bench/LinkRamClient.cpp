// The program's own link alone, for the link comparison: Comm32 and the board (its link, no
// status poll) running the RAM read job as krv836ctl runs it, under a QCoreApplication, without
// the window. It reads the whole sine-wave RAM and prints the line of ClientRun with the
// exchanges the read made: its units of 256 entries each end with two chip-version reads, and
// three more come before the first (8192 + 2 x 32 + 3 on a clean line).
//
//   krv836-bench-link-ram DEVICE
#include "link/EventDispatcher.h"
#include "ClientRun.h"

#include "board/Board.h"
#include "link/Comm32.h"
#include "ram/RamTable.h"
#include "ram/RamTransfer.h"

#include <QCoreApplication>

#include <algorithm>

int main(int argc, char **argv)
{
    ChooseEventDispatcher(); // as the program does
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
        return 2;
    }
    Comm32 port;
    if (!port.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    SteadyMillisecondClock clock;
    Board board(port, clock);
    board.opened(false);

    ClientRun run;
    run.start();
    // The entries must come in order, each once.
    int entries = 0;
    int misplaced = 0;
    RamTransferHooks hooks;
    hooks.cell = [&](int entry, uint16_t) { misplaced += entry != entries++; };
    const RamTransferResult result = board.run(ReadRam(board.link(), std::move(hooks)));
    const int failed = result.complete ? misplaced + (RamEntries - entries) : std::max(1, RamEntries - result.entriesDone);
    if (!result.complete)
        std::fprintf(stderr, "the read failed: %s\n", qPrintable(RamTransferFailureText(result)));
    return run.finish(result.exchanges, failed);
}
