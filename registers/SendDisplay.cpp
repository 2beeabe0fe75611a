/*
 * Gives the text shown after a successful send, the encoder divisor label, and the registers that
 * an AMAX_DMAX send also sets.
 */
#include "registers/SendDisplay.h"

#include "text/Eval836Utils.h"

QString SentValueText(const RegisterInfo &reg, int32_t v)
{
    if (reg.binaryDigits > 0)
        return IntToBin(uint32_t(v), reg.binaryDigits);
    return QString::number(v);
}

QString EncoderDivisorText(int32_t encMode)
{
    // Bit 13 set selects the decimal divisor; clear selects 65536.
    return (encMode & 0x2000) ? QStringLiteral(" /10000") : QStringLiteral(" /65536");
}

std::vector<uint8_t> AlsoSentTo(uint8_t address)
{
    if (address == Reg::AMAX_DMAX)
        return {Reg::A_MAX, Reg::D_MAX};
    return {};
}
