// Waits, with the event loop running, until the job the board runs is over: its end reported and
// the window's follow-up done. A plain loop, not QTest::qWaitFor, which sleeps between passes and
// would hold a transfer to one exchange in ten milliseconds.
#pragma once

#include "board/Board.h"

#include <QEventLoop>
#include <QTimer>

inline bool JobEnds(Board &board, int timeoutMs = 60000)
{
    if (!board.jobRunning())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(&board, &Board::jobRunningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    loop.exec();
    return !board.jobRunning();
}
