// The program's own link alone, for the link comparison: Comm32, BoardLink and RamTransfer as
// the RAM page drives them, under a QCoreApplication, without the window and its poll. It reads
// the whole sine-wave RAM and prints the line of ClientRun, counting the 8193 exchanges that
// every contender makes; the read's own checks (the chip version before it and after every block
// of 256 entries, 66 exchanges on a board that echoes the entry index) are in its time.
//
//   krv836-bench-link-ram DEVICE
#include "link/EventDispatcher.h"
#include "ClientRun.h"

#include "link/BoardLink.h"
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
    BoardLink link(port, clock);
    link.connectionOpened();

    constexpr int Exchanges = RamEntries + 1;
    ClientRun run;
    run.start();
    link.beginOperation();
    // The entries must come in order, each once, with the index the board put beside them.
    int entries = 0;
    int misplaced = 0;
    const RamTransferResult result = RamTransfer(link).read(
        [&](int entry, uint16_t) { misplaced += entry != entries++; }, [](int) {});
    link.endOperation();
    const int failed = result.complete ? misplaced + (RamEntries - entries) : std::max(1, RamEntries - result.entriesDone);
    return run.finish(Exchanges, failed);
}
