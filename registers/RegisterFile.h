// Register files: one "NAME = VALUE" a line, "#" starting a comment, blank lines ignored. A
// file is checked whole before anything of it is sent, and a dump of the chip's registers is
// written so that the same reading takes it back.
#pragma once

#include "registers/RegisterMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct RegisterFileLine {
    int line; // 1-based
    const RegisterInfo *reg;
    int32_t value;
};

struct RegisterFileContents {
    std::vector<RegisterFileLine> writes; // in file order
    QStringList errors;                   // "line 3: A_MAX: 16777216 is outside 0..16777215", one per bad line
};

// Reads a file's bytes (UTF-8, LF or CR LF line ends).
RegisterFileContents ReadRegisterFile(const QByteArray &file);

// A register read for a dump.
struct DumpedRegister {
    const RegisterInfo *reg;
    uint32_t word;
};

// The dump as a register file: a line for each register that a write sets to the value read,
// and the others (read-only registers, STALL_VALUE, PID_ISUM, a value no write could set) as
// comments, so that applying the file writes back exactly what can be written back.
QByteArray FormatRegisterDump(const std::vector<DumpedRegister> &registers, const QString &heading);
