// How krv836ctl ends: its exit statuses, and the failure a command throws to end with one of
// them and a single line on stderr.
#pragma once

#include <QString>

enum ExitStatus {
    ExitDone = 0,
    ExitUsage = 1,     // usage or bad input; nothing was sent
    ExitBoard = 2,     // no reply in time, a status other than 100, the device lost, no port to open
    ExitFile = 3,      // a file could not be read or written
    ExitTimeout = 4,   // a wait's condition did not hold within its time-out
    ExitInternal = 70, // the program failed in itself (the sysexits EX_SOFTWARE), not the user nor the board
    ExitStopped = 130, // Ctrl+C stopped a RAM transfer or a wait at a clean point (the shells' 128 + SIGINT)
};

struct CtlFailure {
    ExitStatus status;
    QString message;
};
