// Reading several registers at once, as get, watch, wait, a dump and a profile's save do: one
// batch over the board link that listens once, after the last read, for a frame that would show
// that an answer was a held-back reply to an earlier request, and asks again only for what is in
// doubt (a read changes nothing on the chip). The words in the order asked, or the first read
// that failed.
#pragma once

#include "link/BoardLink.h"
#include "link/LinkTask.h"
#include "registers/RegisterMap.h"

#include <QString>
#include <cstdint>
#include <vector>

struct RegisterReads {
    std::vector<uint32_t> words;          // one a register, in order; all of them when none failed
    const RegisterInfo *failed = nullptr; // the first register not read for certain, if any
    CarriedOut failure;                   // and what became of its exchange

    // "read of NAME: why", naming the register as a read names it.
    QString failureText(const QString &why) const;
};

// tries: how often a read in doubt is asked at most (at least once).
LinkTask<RegisterReads> ReadRegisters(BoardLink &link, std::vector<const RegisterInfo *> registers, int tries = 3);
