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

// A register that a file holds only as a comment, as a dump writes what is not written back:
// "# X_TARGET = 2000  # moves the motor: position mode runs to it".
struct RegisterFileComment {
    int line; // 1-based
    const RegisterInfo *reg;
    QString value;
    QString reason; // the comment after the value, empty when there is none
};

struct RegisterFileContents {
    std::vector<RegisterFileLine> writes;        // in file order
    QStringList errors;                          // "line 3: A_MAX: 16777216 is outside 0..16777215", one per bad line
    std::vector<RegisterFileComment> commented; // in file order
};

// Reads a file's bytes (UTF-8, LF or CR LF line ends).
RegisterFileContents ReadRegisterFile(const QByteArray &file);

// The registers a dump reads: every one a read telegram can read, in address order.
std::vector<const RegisterInfo *> DumpRegisters();

// A value as a register file holds it: hex digits after "0x" for a register of bit fields,
// else signed decimal.
QString RegisterFileValueText(const RegisterInfo &reg, uint32_t word);

// A register read for a dump.
struct DumpedRegister {
    const RegisterInfo *reg;
    uint32_t word;
};

// The dump as a register file: a line for each configuration register that a write sets to the
// value read, and the others as comments with the reason: the registers whose write moves the
// motor (MotionRegisters.h), read-only registers, STALL_VALUE, PID_ISUM and values no write could
// set. Applying the file writes back exactly the configuration; a motion line, uncommented, is
// written only where motion is allowed.
QByteArray FormatRegisterDump(const std::vector<DumpedRegister> &registers, const QString &heading);
