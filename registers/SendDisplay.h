// What a successful register send shows as the register's actual value.
#pragma once

#include "registers/RegisterMap.h"

#include <QString>
#include <vector>

// The actual-value text for value v just written to reg: binary digits for the bit-field
// registers, signed decimal otherwise.
QString SentValueText(const RegisterInfo &reg, int32_t v);

// The ENC_CONST divisor chosen by bit 13 of ENC_MODE.
QString EncoderDivisorText(int32_t encMode);

// Registers whose actual value also changes with a send of address (AMAX_DMAX sets A_MAX and
// D_MAX).
std::vector<uint8_t> AlsoSentTo(uint8_t address);
