// krv836ctl's terminal: lines to stdout and stderr as UTF-8, every write to stdout checked,
// whether stderr is a terminal, and Ctrl+C asking a long command to stop at its next clean point.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// Call first: a standard stream that the caller closed is held by /dev/null, opened the other
// way round, so that no device or file the program opens takes its number (output meant for
// stdout must never reach the board's port), and a write to it fails as it should.
void HoldClosedStandardStreams();

// A line, or bytes as they are, on stdout at once; a write that fails throws a CtlFailure (exit
// status 3): "cannot write to standard output: " and the system's reason.
void PrintOut(const QString &line);
void WriteOut(const QByteArray &bytes);
// Closes stdout when a command is done, so that the last of its output is known to have been
// written; throws as PrintOut does.
void CloseOut();

void PrintErr(const QString &line);
bool ErrIsTerminal();

// From now on Ctrl+C (SIGINT) sets StopRequested instead of ending the program.
void CatchInterrupt();
bool StopRequested();
// Rests until the deadline with the event queue running (a lost device is heard), in short
// slices so that Ctrl+C is heard too: it ends the rest early.
void RestUntil(const QDeadlineTimer &deadline);
