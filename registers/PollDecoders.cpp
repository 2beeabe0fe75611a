#include "registers/PollDecoders.h"

#include "text/Eval836Utils.h"

QString PollDecimalText(uint32_t word, int signBit)
{
    return QString::number(SignExtend(int32_t(word), signBit));
}

QString ModeBitsText(uint32_t word)
{
    return IntToBin(word, 10);
}

QString SwitchModeText(uint32_t word)
{
    return IntToBin(word & 0xFFFF, 14);
}

QString InterruptFlagsText(uint32_t word)
{
    return IntToBin(word & 0xFF, 8);
}

TLedLittleColor FlagLed(bool set)
{
    return TLedLittleColor(SelectByFlag(set, lcCyan, lcDarkCyan));
}

QList<TLedLittleColor> BitLeds(uint32_t word, std::span<const BitCaption> bits)
{
    QList<TLedLittleColor> leds;
    for (const BitCaption &bit : bits)
        leds << FlagLed((word >> bit.bit) & 1u);
    return leds;
}

SequencerModeView SequencerMode(uint32_t word)
{
    const SeqModeFields fields = SeqModeFieldsOf(word);
    return {FlagLed(fields.stop), QString::number(fields.divider)};
}

QString ChipVersionText(uint32_t word)
{
    return QStringLiteral("KRV") + HexText((word >> 12) & 0xFFF, 3) + QStringLiteral(" V")
           + HexText((word >> 8) & 0xF, 1) + QLatin1Char('.') + HexText(word & 0xFF, 2);
}
