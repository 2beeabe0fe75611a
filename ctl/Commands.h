// krv836ctl's commands, each the function of its row in the command table. Each takes its
// arguments as that row's parser read them, prints its results on stdout, and ends by returning
// an exit status or throwing a CtlFailure.
#pragma once

#include "ctl/BoardSession.h"

class CommandArgs;

int RunPorts(BoardSession &board, const CommandArgs &args);
int RunGet(BoardSession &board, const CommandArgs &args);
int RunSet(BoardSession &board, const CommandArgs &args);
int RunApply(BoardSession &board, const CommandArgs &args);
int RunDump(BoardSession &board, const CommandArgs &args);
int RunVersion(BoardSession &board, const CommandArgs &args);
int RunWatch(BoardSession &board, const CommandArgs &args);
int RunWait(BoardSession &board, const CommandArgs &args);
int RunRamRead(BoardSession &board, const CommandArgs &args);
int RunRamWrite(BoardSession &board, const CommandArgs &args);
int RunRamCalc(BoardSession &board, const CommandArgs &args);
