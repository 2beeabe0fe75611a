// Waiting on the board: registers read together, pass after pass, until conditions hold or a
// time-out passes. `wait` and `set --wait-target` wait this way.
#pragma once

#include "ctl/BoardSession.h"
#include "ctl/WaitCondition.h"

#include <QCommandLineOption>

class CommandArgs;

// --timeout SECONDS (decimals allowed, to the millisecond), for the commands that wait.
QCommandLineOption TimeoutOption();
// The time-out the command was given in ms; -1 for none (wait for ever). Throws a CtlFailure
// (exit status 1) for a value that is no time.
int64_t TimeoutMs(const CommandArgs &args);

// Reads the registers of every condition, a pass every intervalMs, until all of them hold in one
// pass (returns), timeoutMs passes (throws a CtlFailure with exit status 4 naming the conditions
// and the values last read; the conditions are read at least once) or Ctrl+C (exit status 130).
void WaitUntil(BoardSession &board, const std::vector<WaitCondition> &conditions, int64_t timeoutMs,
               int64_t intervalMs);
