// The conditions `krv836ctl wait --until` polls for: a bit of a register by its caption, set
// ("STATUS:Target pos. reached") or clear ("STATUS:!Velocity is zero"), or a register compared
// with a number or with another register ("X_ACTUAL==X_TARGET", "V_ACTUAL<=-100", "0x0B!=0").
#pragma once

#include "registers/RegisterMap.h"

#include <QString>
#include <QStringView>
#include <map>
#include <optional>
#include <vector>

struct WaitCondition {
    enum class Test { BitSet, BitClear, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    QString text; // as the user wrote it
    Test test = Test::BitSet;
    const RegisterInfo *reg = nullptr;
    uint32_t bit = 0;                     // BitSet, BitClear: the caption's bit as a mask
    const RegisterInfo *other = nullptr; // a comparison with another register
    int64_t value = 0;                    // else with this number

    // The registers a test reads: reg, then other where there is one.
    std::vector<const RegisterInfo *> registers() const;
    // Whether it holds for the words read, by register address; numbers compare as `get` shows
    // them (sign-extended where the window does so).
    bool holds(const std::map<uint8_t, uint32_t> &words) const;
};

struct WaitConditionRead {
    std::optional<WaitCondition> condition;
    QString error; // "STATUS has no bit \"Moving\" (...)", when there is no condition
};
// Registers by name in any letter case or by address (decimal, 0x hex or 0b binary); a caption
// in any letter case, whole or after its "BIT n: "; numbers in decimal, 0x hex or 0b binary.
WaitConditionRead ReadWaitCondition(QStringView text);
