// Writing a register over the board link, confirmed: a reply that does not prove itself is
// listened after (see BoardLink), and a frame that comes meanwhile puts the answer in doubt. A
// write in doubt is sent again only where a second write changes nothing
// (RegisterInfo::writeMayRepeat); one that acts (a counter, a write that clears) is sent once,
// and its doubt reported, never resolved by writing again.
#pragma once

#include "link/BoardLink.h"
#include "link/LinkTask.h"
#include "registers/RegisterMap.h"

#include <QString>
#include <cstdint>

// tries: how often a write that may be repeated is sent at most while its answer is in doubt.
LinkTask<CarriedOut> WriteRegister(BoardLink &link, const RegisterInfo &reg, uint32_t value, int tries = 3);

// Why a write did not succeed, naming the register: "X_ACTUAL: written once; its confirmation is
// in doubt", "write of V_MAX: status 99 instead of 100".
QString WriteFailureText(const RegisterInfo &reg, const CarriedOut &result);
