// krv836ctl's commands. Each takes its arguments after the command word, prints its results on
// stdout, and ends by returning an exit status or throwing a CtlFailure.
#pragma once

#include "ctl/BoardSession.h"

#include <QStringList>

int RunPorts(const QStringList &args);
int RunGet(BoardSession &board, const QStringList &args);
int RunSet(BoardSession &board, const QStringList &args);
int RunApply(BoardSession &board, const QStringList &args);
int RunDump(BoardSession &board, const QStringList &args);
int RunVersion(BoardSession &board, const QStringList &args);
int RunWatch(BoardSession &board, const QStringList &args);
int RunWait(BoardSession &board, const QStringList &args);
int RunRam(BoardSession &board, const QStringList &args);
