// The registers whose write moves the motor: it starts a move, or it moves a position the ramp,
// the regulator or the coil currents follow. A register profile is configuration: it writes
// them only when the user allows motion, and then after every other register, so that a move
// starts from the configuration the profile sets and not from the one the board had.
#pragma once

#include "registers/RegisterFile.h"

#include <QString>
#include <QStringList>
#include <vector>

// Why a write of reg moves the motor, in words ("position mode runs to it"); empty for a
// configuration register.
QString MotionReason(const RegisterInfo &reg);
bool IsMotionRegister(const RegisterInfo &reg);

// The motion registers in the order a profile writes them: the position counters first, then
// the targets, the ramp mode last, so that the move a mode switch starts goes to the new target
// from the new position.
std::vector<const RegisterInfo *> MotionRegisters();

// The writes of a register file as a profile carries them out.
struct ProfileWrites {
    std::vector<RegisterFileLine> writes; // configuration in file order, then motion in MotionRegisters order
    QStringList refused; // "line 9: X_TARGET moves the motor: position mode runs to it", one per motion line
    bool allowed() const { return refused.isEmpty(); }
};

// Without allowMotion every motion line is refused (and nothing of the file may be written);
// with it, the motion lines come after every configuration line.
ProfileWrites PlanProfileWrites(const std::vector<RegisterFileLine> &lines, bool allowMotion);

// The file lines of writes, as "lines 1..4, 7" ("no line" for none), for saying what was written.
QString LineList(const std::vector<RegisterFileLine> &writes);
