// Exchanges per second over the board link: the program's serial port, board and link against
// the simulated board on a pseudo-terminal, unpaced and paced like a 115200-baud line. Reports
// the time per exchange, its ratio to the line limit (18 bytes x 10 bits / 115200 baud =
// 1.5625 ms) and the CPU time the program's thread spent.
#include "link/EventDispatcher.h"
#include "board/Board.h"
#include "link/Comm32.h"
#include "link/LinkTask.h"
#include "sim/PtyBoardServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

namespace {

constexpr double LineLimitMs = 18.0 * 10.0 / 115200.0 * 1000.0;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Register reads as the status poll sends them, one after the other; the count that failed.
LinkTask<int> pollReads(BoardLink &link, int exchanges)
{
    int failed = 0;
    for (int i = 0; i < exchanges; ++i) {
        const CarriedOut result = co_await link.exchange(LinkRequest::pollRead(uint8_t(i % 0x60)));
        failed += !result.done();
    }
    co_return failed;
}

bool run(bool paced, int exchanges)
{
    PtyBoardServer server;
    server.setPaced(paced);
    if (!server.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(server.errorString()));
        return false;
    }
    Comm32 port;
    if (!port.open(server.devicePath())) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(server.devicePath()));
        return false;
    }
    SteadyMillisecondClock clock;
    Board board(port, clock);
    board.opened(false);

    QElapsedTimer wall;
    const double cpuStart = threadCpuMs();
    wall.start();
    const int failed = board.run(pollReads(board.link(), exchanges));
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpuStart;
    const double perExchange = wallMs / exchanges;
    std::printf("%-8s %6d exchanges  %8.1f /s  %7.4f ms each  %5.2f x line limit  CPU %6.1f ms (%4.1f %%)  "
                "failed %d\n",
                paced ? "paced" : "unpaced", exchanges, exchanges / (wallMs / 1e3), perExchange,
                perExchange / LineLimitMs, cpuMs, 100.0 * cpuMs / wallMs, failed);
    board.closing();
    return failed == 0;
}

} // namespace

int main(int argc, char **argv)
{
    ChooseEventDispatcher(); // as the program does
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    std::printf("line limit %.4f ms per exchange\n", LineLimitMs);
    const bool ok = run(false, exchanges) && run(true, exchanges);
    return ok ? 0 : 1;
}
