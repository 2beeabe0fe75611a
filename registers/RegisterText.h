// Registers as a user names them in a command or a register file, the new values they take, and
// their read values as the window shows them: the rules the window and krv836ctl share.
#pragma once

#include "registers/RegisterMap.h"

#include <QString>
#include <QStringView>
#include <optional>

// The register named by text: a catalogue name in any letter case (STALL_VALUE names the
// STALL_THRESH address, as it is read), or an address in decimal, 0x hex or 0b binary.
const RegisterInfo *FindRegister(QStringView text);

// The name of a register as it is read: STALL_VALUE for the STALL_THRESH address.
QString ReadName(const RegisterInfo &reg);

// Why a register cannot be read or written with a register telegram; empty when it can.
// AMAX_DMAX has no read address, RAM_ACCESS is the sine-wave RAM's port, the read-only
// registers have no page to write them from.
QString WhyNotReadable(const RegisterInfo &reg);
QString WhyNotWritable(const RegisterInfo &reg);

// The bits a new value may set: the register's fields, or all 32 bits for a plain number.
uint32_t FieldMask(const RegisterInfo &reg);

// A new value for reg: decimal, 0x hex or 0b binary with an optional sign; hex and binary up to
// 32 bits stand for their two's complement word. Within the register's range and fields.
struct RegisterValue {
    std::optional<int32_t> value;
    QString error; // "A_MAX: 16777216 is outside 0..16777215", when there is no value
};
RegisterValue ReadRegisterValue(const RegisterInfo &reg, QStringView text);

// One "NAME = VALUE" (or "NAME=VALUE"), checked for a write.
struct RegisterAssignment {
    const RegisterInfo *reg = nullptr;
    int32_t value = 0;
    QString error; // set when reg is none
};
RegisterAssignment ReadAssignment(QStringView text);

// A word read from reg as the window shows it: the poll's decimal (sign-extended where the
// register is narrower), bit digits, the version text, the captions of the set status bits, or
// the display that a send of the value would give.
QString RegisterValueText(const RegisterInfo &reg, uint32_t word);
// The number a word read from reg stands for (sign-extended where the poll does so).
int64_t RegisterNumber(const RegisterInfo &reg, uint32_t word);
// The word as eight hex digits after "0x".
QString RawHexText(uint32_t word);
