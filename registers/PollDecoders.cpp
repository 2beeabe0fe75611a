#include "registers/PollDecoders.h"

#include "registers/StatusPoll.h"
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

PolledView PolledViewOf(const PollEntry &entry, uint32_t word)
{
    switch (entry.Decoder) {
    case PollDecoder::None:
        return {PollDecimalText(word, entry.SignBit), {}};
    case PollDecoder::ModeBits:
        return {ModeBitsText(word), {}};
    case PollDecoder::SwitchMode:
        return {SwitchModeText(word), {}};
    case PollDecoder::InterruptFlags:
        return {InterruptFlagsText(word), {}};
    case PollDecoder::ChipVersion:
        return {ChipVersionText(word), {}};
    case PollDecoder::SequencerMode: {
        const SequencerModeView view = SequencerMode(word);
        return {view.divider, {view.stopLed}};
    }
    case PollDecoder::StatusLeds:
    case PollDecoder::SwitchStatusLeds:
    case PollDecoder::DriverStatusLeds:
        return {QString(), BitLeds(word, RegisterAt(entry.Address).bits)};
    }
    return {};
}
