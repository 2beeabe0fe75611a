// krv836ctl's terminal: lines to stdout and stderr as UTF-8, whether stderr is a terminal, and
// Ctrl+C asking a long command to stop at its next clean point.
#pragma once

#include <QString>

void PrintOut(const QString &line);
void PrintErr(const QString &line);
bool ErrIsTerminal();

// From now on Ctrl+C (SIGINT) sets StopRequested instead of ending the program.
void CatchInterrupt();
bool StopRequested();
