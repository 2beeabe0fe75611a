// Reading several registers at once, as a dump and a profile's save do: one confirmed batch over
// the board link, the words in the order asked, or the first read that failed.
#pragma once

#include "link/BoardLink.h"
#include "registers/RegisterMap.h"

#include <QString>
#include <cstdint>
#include <vector>

struct RegisterReads {
    std::vector<uint32_t> words;          // one a register, in order; all of them when none failed
    const RegisterInfo *failed = nullptr; // the register whose read failed, if one did
    CarriedOut failure;                   // and what became of its exchange

    // "read of NAME: why", naming the register as a read names it.
    QString failureText(const QString &why) const;
};

RegisterReads ReadRegisters(BoardLink &link, const std::vector<const RegisterInfo *> &registers);
