/*
 * Parses register names, addresses and new values typed by a user, and turns words read from the
 * chip into display text. FindRegister resolves a name or an address to a catalogue entry.
 * ReadAssignment splits "NAME = VALUE", finds the register and passes the right side to
 * ReadRegisterValue. That function checks that the register is writable, that the number fits 32
 * bits, the register's min/max, and the bits its page can compose (FieldMask). RegisterValueText
 * uses the poll's decoder when the poll reads the address, else the CURRENT_CTRL text, else the
 * text a send of the value would show.
 */
#include "registers/RegisterText.h"

#include "registers/PollDecoders.h"
#include "registers/RegisterPageTable.h"
#include "registers/SendDisplay.h"
#include "registers/StatusPoll.h"
#include "text/Eval836Utils.h"
#include "text/IntegerText.h"

#include <limits>

namespace {

// Finds the register's row on its page by address. A register with no page, or one absent from its
// page's rows, gives null; FieldMask then allows all 32 bits and ReadRegisterValue skips the
// Cleared check.
const RegisterRow *pageRow(const RegisterInfo &reg)
{
    if (!reg.page)
        return nullptr;
    for (const RegisterRow &row : RegisterPageLayoutOf(*reg.page).rows)
        if (row.address == reg.address)
            return &row;
    return nullptr;
}

// Lists the captions of the set bits in the order of bits. For example, word 0b101 with captions
// on bits 0, 1 and 2 gives the captions of bits 0 and 2. Set bits without a caption are ignored,
// and "none" stands for no captioned bit set.
QString setCaptions(uint32_t word, std::span<const BitCaption> bits)
{
    QStringList set;
    for (const BitCaption &bit : bits)
        if ((word >> bit.bit) & 1u)
            set << Caption(bit);
    return set.isEmpty() ? QStringLiteral("none") : set.join(QStringLiteral(", "));
}

// Each current is followed by " MD" when its flag is set, for example "<caption> 8 MD, <caption>
// 2". The captions are entries 0 and 2 of Bits::CurrentCtrl, the same ones the page's labels use.
QString currentCtrlText(uint32_t word)
{
    const CurrentCtrlFields fields = CurrentCtrlFieldsOf(word);
    const auto current = [](const BitCaption &caption, int value, bool md) {
        return Caption(caption) + QLatin1Char(' ') + QString::number(value) + (md ? QStringLiteral(" MD") : QString());
    };
    return current(Bits::CurrentCtrl[0], fields.operation, fields.operationMD) + QStringLiteral(", ")
           + current(Bits::CurrentCtrl[2], fields.standby, fields.standbyMD);
}

} // namespace

const RegisterInfo *FindRegister(QStringView text)
{
    text = text.trimmed();
    // STALL_VALUE is matched ahead of the catalogue names, so it resolves to the STALL_THRESH
    // address.
    if (text.compare(u"STALL_VALUE", Qt::CaseInsensitive) == 0)
        return &RegisterAt(Reg::STALL_VALUE);
    for (const RegisterInfo &reg : Registers())
        if (text.compare(QLatin1StringView(reg.name), Qt::CaseInsensitive) == 0)
            return &reg;
    // The text is read as an address only after no name matched, and only within 0..0x7F, so
    // "0x80" or "-1" find nothing.
    if (const std::optional<int64_t> address = ReadInteger(text, 0, 0x7F, IntegerBases::WithPrefixes))
        for (const RegisterInfo &reg : Registers())
            if (reg.address == *address)
                return &reg;
    return nullptr;
}

QString ReadName(const RegisterInfo &reg)
{
    return reg.address == Reg::STALL_VALUE ? QStringLiteral("STALL_VALUE") : QString::fromLatin1(reg.name);
}

QString WhyNotReadable(const RegisterInfo &reg)
{
    if (reg.address == Reg::AMAX_DMAX)
        return QStringLiteral("AMAX_DMAX has no read address; read A_MAX and D_MAX");
    if (reg.address == Reg::RAM_ACCESS)
        return QStringLiteral("RAM_ACCESS is the sine-wave RAM's port; use \"ram read\"");
    return {};
}

QString WhyNotWritable(const RegisterInfo &reg)
{
    // RAM_ACCESS is tested before the access bits so that it gets its own hint whatever those bits
    // say.
    if (reg.address == Reg::RAM_ACCESS)
        return QStringLiteral("RAM_ACCESS is the sine-wave RAM's port; use \"ram write\"");
    if (!(reg.access & AccessWrite))
        return QStringLiteral("%1 is read-only").arg(ReadName(reg));
    return {};
}

uint32_t FieldMask(const RegisterInfo &reg)
{
    // With no page row, or with a Spin or Cleared row, every bit is allowed (~0u). A bit-combo row
    // allows exactly its captioned bits: captions on bits 0 and 3 give mask 0x9.
    const RegisterRow *row = pageRow(reg);
    if (!row)
        return ~0u;
    switch (row->kind) {
    case RowKind::BitCombo: {
        uint32_t mask = 0;
        for (const BitCaption &bit : reg.bits)
            mask |= 1u << bit.bit;
        return mask;
    }
    // The largest value of every field, as the page composes it.
    case RowKind::Mode:
        return uint32_t(ModeValue(3, 0xFF));
    case RowKind::VencUsSel:
        return uint32_t(VencUsSelValue(3, 3));
    case RowKind::SeqMode:
        return uint32_t(SeqModeValue(7, true));
    case RowKind::CurrentCtrl:
        return uint32_t(CurrentCtrlValue(15, true, 15, true));
    // Spin rows are limited by min/max instead, and Cleared rows by the "only 0" rule, both
    // checked in ReadRegisterValue.
    case RowKind::Spin:
    case RowKind::Cleared:
        break;
    }
    return ~0u;
}

RegisterValue ReadRegisterValue(const RegisterInfo &reg, QStringView text)
{
    // The checks run in order: writable, 32-bit, Cleared, range, then field mask. The first one
    // that fails gives the error and no value. Messages use the catalogue name, not ReadName.
    const QString name = QString::fromLatin1(reg.name);
    if (const QString why = WhyNotWritable(reg); !why.isEmpty())
        return {std::nullopt, why};
    text = text.trimmed();
    // The accepted span covers both signed and unsigned 32-bit readings, so -1 and 0xFFFFFFFF both
    // become the word 0xFFFFFFFF.
    constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest = std::numeric_limits<uint32_t>::max();
    const std::optional<int64_t> number = ReadInteger(text, Lowest, Highest, IntegerBases::WithPrefixes);
    if (!number) {
        // A second read over the full 64-bit span tells a number that is too large from text that
        // is no number at all, so the error can say which it is.
        if (ReadInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                        IntegerBases::WithPrefixes))
            return {std::nullopt, QStringLiteral("%1: %2 is not a 32-bit value (%3..%4)")
                                      .arg(name, text.toString()).arg(Lowest).arg(Highest)};
        return {std::nullopt, QStringLiteral("%1: \"%2\" is not a number (decimal, 0x hex or 0b binary)")
                                  .arg(name, text.toString())};
    }
    const RegisterRow *row = pageRow(reg);
    if (row && row->kind == RowKind::Cleared && *number != 0)
        return {std::nullopt, QStringLiteral("%1: only 0 (cleared by any write)").arg(name)};
    // Min and max both 0 means the register has no range, and only the field mask limits it.
    const bool ranged = reg.min != 0 || reg.max != 0;
    if (ranged && (*number < reg.min || *number > reg.max))
        return {std::nullopt, QStringLiteral("%1: %2 is outside %3..%4").arg(name, text.toString()).arg(reg.min).arg(reg.max)};
    // A negative number becomes its two's complement word here, so -1 sets all 32 bits and fails
    // any narrower mask.
    const auto word = uint32_t(*number);
    const uint32_t mask = FieldMask(reg);
    if (word & ~mask)
        return {std::nullopt, QStringLiteral("%1: %2 sets bits outside the register's fields (mask 0x%3)")
                                  .arg(name, text.toString(), HexText(mask, 1))};
    return {int32_t(word), {}};
}

RegisterAssignment ReadAssignment(QStringView text)
{
    // The text is split at the first '='. Anything after it, including a second '=', goes to
    // ReadRegisterValue and is rejected there as not a number.
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {nullptr, 0, QStringLiteral("\"%1\" is not NAME = VALUE").arg(text.trimmed().toString())};
    const QStringView name = text.first(equals).trimmed();
    const RegisterInfo *reg = FindRegister(name);
    if (!reg)
        return {nullptr, 0, QStringLiteral("no register named \"%1\"").arg(name.toString())};
    const RegisterValue value = ReadRegisterValue(*reg, text.sliced(equals + 1));
    if (!value.value)
        return {nullptr, 0, value.error};
    return {reg, *value.value, {}};
}

QString RegisterValueText(const RegisterInfo &reg, uint32_t word)
{
    // Registers the poll reads are shown through the poll's own decoder, so a read outside the
    // window gives the same text the window shows.
    if (const PollEntry *entry = PollEntryOf(reg.address)) {
        switch (entry->Decoder) {
        case PollDecoder::None:
            return PollDecimalText(word, entry->SignBit);
        case PollDecoder::ModeBits:
            return ModeBitsText(word);
        case PollDecoder::SwitchMode:
            return SwitchModeText(word);
        case PollDecoder::InterruptFlags:
            return InterruptFlagsText(word);
        case PollDecoder::ChipVersion:
            return ChipVersionText(word);
        case PollDecoder::SequencerMode: {
            const SeqModeFields fields = SeqModeFieldsOf(word);
            // The divider is shown in decimal, followed by the stop caption when that flag is set:
            // divider 3 with stop gives "3, " and the caption.
            return QString::number(fields.divider)
                   + (fields.stop ? QStringLiteral(", ") + Caption(Bits::SeqMode[1]) : QString());
        }
        case PollDecoder::StatusLeds:
        case PollDecoder::SwitchStatusLeds:
        case PollDecoder::DriverStatusLeds:
            return setCaptions(word, reg.bits);
        }
    }
    if (reg.address == Reg::CURRENT_CTRL)
        return currentCtrlText(word);
    return SentValueText(reg, int32_t(word));
}

int64_t RegisterNumber(const RegisterInfo &reg, uint32_t word)
{
    // Registers the poll does not read get sign bit 0 here, the same value most poll entries
    // carry; PID_E's entry is the one with 24.
    const PollEntry *entry = PollEntryOf(reg.address);
    return SignExtend(int32_t(word), entry ? entry->SignBit : 0);
}

QString RawHexText(uint32_t word)
{
    // The result is always ten characters: 255 gives "0x000000FF".
    return QStringLiteral("0x") + HexText(word, 8);
}
