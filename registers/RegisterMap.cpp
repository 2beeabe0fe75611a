/*
 * Holds the register catalogue, one table entry per register in address order, and the bit
 * captions its entries point at. Lookups scan that table linearly and throw std::out_of_range when
 * nothing matches. Telegrams are built by turning a signed value into four most-significant-first
 * bytes placed after an address byte. The read helper clears WriteFlag from that byte, and the
 * write helper sets it. The field functions pack the several-field registers into one word and
 * unpack them, each pair as exact inverses for in-range fields.
 */
#include "registers/RegisterMap.h"

#include "text/Eval836Utils.h"

#include <algorithm>
#include <stdexcept>

namespace Bits {
// Here the bit member holds the value of the two-bit ramp-mode field (0..3), not a bit number.
const std::array<BitCaption, 4> RampMode{{{0, "POSITION"}, {1, "RESERVED"}, {2, "VELOCITY"}, {3, "HOLD"}}};
// Numbered by MODE bit, from 2 upward, because bits 1..0 are the ramp mode; ModeValue shifts the
// flags left by two to land them here.
const std::array<BitCaption, 8> Mode{{
    {2, "BIT 2: Step/Dir"},
    {3, "BIT 3: reserved"},
    {4, "BIT 4: Shaft"},
    {5, "BIT 5: reserved"},
    {6, "BIT 6: reserved"},
    {7, "BIT 7: reserved"},
    {8, "BIT 8: PID on"},
    {9, "BIT 9: PID v_actual"},
}};
const std::array<BitCaption, 14> EncMode{{
    {0, "BIT 0: A null polarity"},
    {1, "BIT 1: B null polarity"},
    {2, "BIT 2: N polarity"},
    {3, "BIT 3: Ignore A and B polarity"},
    {4, "BIT 4: Null enable (continous)"},
    {5, "BIT 5: Null enable (only next)"},
    {6, "BIT 6: N positive edge trigger"},
    {7, "BIT 7: N negative edge trigger"},
    {8, "BIT 8: Clear on null event"},
    {9, "BIT 9: reserved"},
    {10, "BIT 10: reserved"},
    {11, "BIT 11: reserved"},
    {12, "BIT 12: XCompare"},
    {13, "BIT 13: Decimal encoder divisor"},
}};
// Both VENC_US_SEL tables list the four selector values 0..3 of their two-bit field, captioned
// with the value's binary text.
const std::array<BitCaption, 4> VencMicrostep{{{0, "00 = 2048"}, {1, "01 = 1024"}, {2, "10 = 256"}, {3, "11 = 64"}}};
const std::array<BitCaption, 4> VencAngle{
    {{0, "00 = 90\u00B0"}, {1, "01 = 101.25\u00B0"}, {2, "10 = 112.5\u00B0"}, {3, "11 = 121.75\u00B0"}}};
const std::array<BitCaption, 1> StepDirMode{{{0, "BIT 0: Step/Dir delay"}}};
const std::array<BitCaption, 14> SwitchMode{{
    {0, "BIT 0: Stop switch left enable"},
    {1, "BIT 1: Stop switch right enable"},
    {2, "BIT 2: Stop switch left polarity"},
    {3, "BIT 3: Stop switch right polarity"},
    {4, "BIT 4: Stop switch swap"},
    {5, "BIT 5: Soft stop enable"},
    {6, "BIT 6: PosLimit left enable"},
    {7, "BIT 7: PosLimit right enable"},
    {8, "BIT 8: Latch on left stop active"},
    {9, "BIT 9: Latch on left stop inactive"},
    {10, "BIT 10: Latch on right stop active"},
    {11, "BIT 11: Latch on right stop inactive"},
    {12, "BIT 12: Also latch encoder position"},
    {13, "BIT 13: Stop on LoadSentry"},
}};
const std::array<BitCaption, 8> Interrupt{{
    {0, "BIT 0: Target position reached"},
    {1, "BIT 1: Encoder position mismatch"},
    {2, "BIT 2: Encoder null event"},
    {3, "BIT 3: Stop condition event"},
    {4, "BIT 4: Driver status"},
    {5, "BIT 5: Reference switch left"},
    {6, "BIT 6: Reference switch right"},
    {7, "BIT 7: X_COMPARE reached"},
}};
const std::array<BitCaption, 4> Status{{
    {0, "Target pos. reached"},
    {1, "Target vel. reached"},
    {2, "Velocity is zero"},
    {4, "ENC_WARNDIST exceeded"},
}};
const std::array<BitCaption, 7> SwitchStatus{{
    {0, "STOP_SWITCH_LEFT"},
    {1, "STOP_SWITCH_RIGHT"},
    {2, "LATCH_LEFT_READY"},
    {3, "LATCH_RIGHT_READY"},
    {4, "STOP_LEFT_EVENT"},
    {5, "STOP_RIGHT_EVENT"},
    {6, "STOP_LOAD_SENTRY"},
}};
const std::array<BitCaption, 3> DriverStatus{{{0, "ERROR"}, {1, "OTPW"}, {2, "STALL"}}};
// These entries mark where each field or flag starts. SEQ_MODE has its divider at 0 and its stop
// at 7. CURRENT_CTRL has the operation at 0 with its MD at 7, and the standby at 8 with its MD at
// 15, as CurrentCtrlValue packs them.
const std::array<BitCaption, 2> SeqMode{{{0, "\u00B5StepDivider:"}, {7, "Sequencer stop"}}};
const std::array<BitCaption, 4> CurrentCtrl{{{0, "Operation:"}, {7, "MD"}, {8, "Standby:"}, {15, "MD"}}};
} // namespace Bits

namespace {

using P = RegisterPageId;
// Shorthand for the access flags; RW combines both bits.
constexpr uint8_t W = AccessWrite, R = AccessRead, RW = AccessWrite | AccessRead;
// Used as both min and max, so the range reads 0..0, which means any 32-bit value is accepted.
constexpr int32_t Any = 0;
// The largest unsigned 24-bit value, 2^24 - 1.
constexpr int32_t Bits24 = 16777215;
constexpr std::span<const BitCaption> NoBits{};
// Marks registers whose write is not idempotent; entries that omit the last column default to
// WriteEffect::Holds.
constexpr WriteEffect WriteActs = WriteEffect::Acts;

// In address order.
const RegisterInfo kRegisters[] = {
    {"MODE", Reg::MODE, P::RampGen, 0, RW, Any, Any, 10, ActualSource::Poll, Bits::Mode},
    {"X_ACTUAL", Reg::X_ACTUAL, P::RampGen, 1, RW, Any, Any, 0, ActualSource::Poll, NoBits, WriteActs},
    {"V_ACTUAL", Reg::V_ACTUAL, P::RampGen, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"V_MAX", Reg::V_MAX, P::RampGen, 2, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"V_TARGET", Reg::V_TARGET, P::RampGen, 3, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"A_MAX", Reg::A_MAX, P::RampGen, 4, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"D_MAX", Reg::D_MAX, P::RampGen, 5, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"D_STOP", Reg::D_STOP, P::RampGen, 6, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"BOW_MAX", Reg::BOW_MAX, P::RampGen, 7, W, 0, 15, 0, ActualSource::Send, NoBits},
    {"X_TARGET", Reg::X_TARGET, P::RampGen, 8, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"X_COMPARE", Reg::X_COMPARE, P::RampGen, 9, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"STATUS", Reg::STATUS, P::RampGen, -1, R, Any, Any, 0, ActualSource::Poll, Bits::Status},
    {"A_ACTUAL", Reg::A_ACTUAL, P::RampGen, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"SD_SCALE", Reg::SD_SCALE, P::RampGen, 10, W, 0, 32767, 0, ActualSource::Send, NoBits},
    {"AMAX_DMAX", Reg::AMAX_DMAX, P::RampGen, 11, W, 0, Bits24, 0, ActualSource::Send, NoBits},

    {"ENC_CONST", Reg::ENC_CONST, P::Encoder, 0, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"X_ENC", Reg::X_ENC, P::Encoder, 1, RW, Any, Any, 0, ActualSource::Poll, NoBits, WriteActs},
    {"ENC_MODE", Reg::ENC_MODE, P::Encoder, 2, W, Any, Any, 14, ActualSource::Send, Bits::EncMode},
    {"ENC_STATUS", Reg::ENC_STATUS, P::Encoder, -1, AccessReadOnRequest, Any, Any, 0, ActualSource::Poll, NoBits},
    {"ENC_LATCH", Reg::ENC_LATCH, P::Encoder, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"X_LATCH", Reg::X_LATCH, P::Encoder, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"ENC_WARN_DIST", Reg::ENC_WARN_DIST, P::Encoder, 3, W, 0, 524287, 0, ActualSource::Send, NoBits},
    {"VENC_US_CONST", Reg::VENC_US_CONST, P::Encoder, 4, W, -2048, 2047, 0, ActualSource::Send, NoBits},
    {"VENC_US_POS", Reg::VENC_US_POS, P::Encoder, 5, RW, 0, 255, 0, ActualSource::Poll, NoBits, WriteActs},
    {"VENC_US_SEL", Reg::VENC_US_SEL, P::Encoder, 6, W, Any, Any, 10, ActualSource::Send, NoBits},

    {"PID_P", Reg::PID_P, P::PID, 0, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"PID_I", Reg::PID_I, P::PID, 1, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"PID_D", Reg::PID_D, P::PID, 2, W, 0, Bits24, 0, ActualSource::Send, NoBits},
    {"PID_ICLIP", Reg::PID_ICLIP, P::PID, 3, W, 0, 16383, 0, ActualSource::Send, NoBits},
    {"PID_ISUM", Reg::PID_ISUM, P::PID, 4, W, 0, 0, 0, ActualSource::None, NoBits, WriteActs},
    {"PID_D_CLKDIV", Reg::PID_D_CLKDIV, P::PID, 5, W, 0, 255, 0, ActualSource::Send, NoBits},
    {"PID_DV_CLIP", Reg::PID_DV_CLIP, P::PID, 6, W, 0, 1073741823, 0, ActualSource::Send, NoBits},
    {"PID_E", Reg::PID_E, P::PID, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"PID_V_ACTUAL", Reg::PID_V_ACTUAL, P::PID, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"PID_TOLERANCE", Reg::PID_TOLERANCE, P::PID, 7, W, 0, 524287, 0, ActualSource::Send, NoBits},

    {"PULSE_MAX", Reg::PULSE_MAX, P::StepDir, 0, W, 0, 268435455, 0, ActualSource::Send, NoBits},
    {"PULSE_XSTEP_DIV", Reg::PULSE_XSTEP_DIV, P::StepDir, 1, W, 0, 32767, 0, ActualSource::Send, NoBits},
    {"STEP_DIR_MODE", Reg::STEP_DIR_MODE, P::StepDir, 2, W, Any, Any, 1, ActualSource::Send, Bits::StepDirMode},
    {"MICROSTEP_ADDR", Reg::MICROSTEP_ADDR, P::StepDir, 3, RW, 0, 4095, 0, ActualSource::Poll, NoBits, WriteActs},
    {"STANDBY_DELAY", Reg::STANDBY_DELAY, P::StepDir, 4, W, 0, 2047, 0, ActualSource::Send, NoBits},
    {"PULSE_LENGTH", Reg::PULSE_LENGTH, P::StepDir, 5, W, 0, 255, 0, ActualSource::Send, NoBits},

    {"SWITCH_MODE", Reg::SWITCH_MODE, P::RefSwitch, 0, RW, Any, Any, 14, ActualSource::Poll, Bits::SwitchMode},
    {"SWITCH_STATUS", Reg::SWITCH_STATUS, P::RefSwitch, -1, AccessReadOnRequest, Any, Any, 0, ActualSource::Poll,
     Bits::SwitchStatus},
    {"POS_LIMIT_L", Reg::POS_LIMIT_L, P::RefSwitch, 1, W, Any, Any, 0, ActualSource::Send, NoBits},
    {"POS_LIMIT_R", Reg::POS_LIMIT_R, P::RefSwitch, 2, W, Any, Any, 0, ActualSource::Send, NoBits},

    {"SEQ_MODE", Reg::SEQ_MODE, P::Sequencer, 0, RW, Any, Any, 0, ActualSource::Poll, Bits::SeqMode},
    {"CURRENT_CTRL", Reg::CURRENT_CTRL, P::Sequencer, 1, W, Any, Any, 0, ActualSource::Send, Bits::CurrentCtrl},
    {"STALL_THRESH", Reg::STALL_THRESH, P::Sequencer, 2, RW, 0, 7, 0, ActualSource::Poll, NoBits},
    {"DRIVER_STATUS_FLAGS", Reg::DRIVER_STATUS_FLAGS, P::Sequencer, -1, R, Any, Any, 0, ActualSource::Poll,
     Bits::DriverStatus},
    {"CHOP_CLOCK_DIV", Reg::CHOP_CLOCK_DIV, P::Sequencer, 3, W, 0, 511, 0, ActualSource::Send, NoBits},

    {"CHIP_VERSION", Reg::CHIP_VERSION, std::nullopt, -1, R, Any, Any, 0, ActualSource::Poll, NoBits},
    {"INTERRUPT_MASK", Reg::INTERRUPT_MASK, P::Interrupt, 0, W, Any, Any, 8, ActualSource::Send, Bits::Interrupt},
    {"INTERRUPT_FLAG", Reg::INTERRUPT_FLAG, P::Interrupt, 1, RW, Any, Any, 8, ActualSource::Poll, Bits::Interrupt, WriteActs},
    {"RAM_ACCESS", Reg::RAM_ACCESS, std::nullopt, -1, RW, Any, Any, 0, ActualSource::None, NoBits},
};

} // namespace

// The array has static storage, so the span and any RegisterInfo pointer taken from it stay valid
// for the whole program.
std::span<const RegisterInfo> Registers()
{
    return kRegisters;
}

// Returns the first entry with that address. An address with no entry, such as 0x0E between
// SD_SCALE (0x0D) and AMAX_DMAX (0x0F), throws.
const RegisterInfo &RegisterAt(uint8_t address)
{
    for (const RegisterInfo &r : kRegisters)
        if (r.address == address)
            return r;
    throw std::out_of_range("no register at this address");
}

// The optional page compares unequal to every page when empty, so CHIP_VERSION and RAM_ACCESS are
// never found here. Passing -1 returns the first read-only register of the page, such as V_ACTUAL
// on RampGen.
const RegisterInfo &RegisterOnPage(RegisterPageId page, int position)
{
    for (const RegisterInfo &r : kRegisters)
        if (r.page == page && r.position == position)
            return r;
    throw std::out_of_range("no register at this radio position");
}

// Counts only editable entries. RampGen has 15 entries, minus 3 read-only (V_ACTUAL, STATUS,
// A_ACTUAL), which gives 12.
int RegisterCountOnPage(RegisterPageId page)
{
    return int(std::count_if(std::begin(kRegisters), std::end(kRegisters),
                             [page](const RegisterInfo &r) { return r.page == page && r.position >= 0; }));
}

// Captions are UTF-8 literals, some with degree or micro signs, so they are decoded as UTF-8.
QString Caption(const BitCaption &bit)
{
    return QString::fromUtf8(bit.caption);
}

// The cast to unsigned keeps the two's complement bits, so -2 becomes FF FF FF FE.
DataBytes ToDataBytes(int32_t value)
{
    const auto v = uint32_t(value);
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Inverse of ToDataBytes: FF FF FF FE gives back -2.
int32_t FromDataBytes(uint8_t b31_24, uint8_t b23_16, uint8_t b15_8, uint8_t b7_0)
{
    return int32_t(uint32_t(b31_24) << 24 | uint32_t(b23_16) << 16 | uint32_t(b15_8) << 8 | uint32_t(b7_0));
}

namespace {
// Shared by write and read telegrams; only the address byte and the data differ.
SpiTelegram telegram(uint8_t addressByte, int32_t value)
{
    const DataBytes d = ToDataBytes(value);
    return {addressByte, d[0], d[1], d[2], d[3]};
}
} // namespace

SpiTelegram WriteTelegram(uint8_t address, int32_t value)
{
    return telegram(WriteAddressByte(address), value);
}

// Masking out WriteFlag means a write address byte passed in still produces a read. The data bytes
// are all zero.
SpiTelegram ReadTelegram(uint8_t address)
{
    return telegram(uint8_t(address & ~WriteFlag), 0);
}

QString HexByte(uint8_t byte)
{
    return HexText(byte, 2);
}

// The flags are multiplied by 4, that is shifted past bits 1..0. For example, velocity mode 2 with
// flags 0x40 (MODE bit 8, PID on) gives 2 + 256 = 258. rampMode is not masked, so it must stay
// within 0..3 or it adds into the flag bits.
int32_t ModeValue(int rampMode, uint32_t flags)
{
    return int32_t(uint32_t(rampMode) + 4 * flags);
}

// Inverse of ModeValue: 258 gives {2, 0x40}. The flags are masked to eight bits, so anything above
// MODE bit 9 is dropped.
ModeFields ModeFieldsOf(uint32_t value)
{
    return {int(value & 3), (value >> 2) & 0xFF};
}

// The angle goes to bits 9..8 by multiplying by 256. Microstep 2 with angle 1 gives 258. Neither
// input is masked, so both must be 0..3.
int32_t VencUsSelValue(int microstep, int angle)
{
    return microstep + 256 * angle;
}

// Keeps only the two selector fields; any other set bits are ignored.
VencUsSelFields VencUsSelFieldsOf(uint32_t value)
{
    return {int(value & 3), int((value >> 8) & 3)};
}

// The stop flag adds 0x80, and the divider is not masked, so it must stay below 0x80 to leave bit
// 7 to the flag.
int32_t SeqModeValue(int32_t divider, bool stop)
{
    return divider + (stop ? 0x80 : 0);
}

// Reads four divider bits, so a polled 0x8B yields divider 11 with stop set.
SeqModeFields SeqModeFieldsOf(uint32_t value)
{
    return {int(value & 0xF), (value & 0x80) != 0};
}

// Operation 5 with MD, standby 2 without MD, gives 5 + 512 + 0x80 = 645 (0x285). Each current must
// fit in four bits, or it spills into the MD flag or the other field.
int32_t CurrentCtrlValue(int32_t operation, bool operationMD, int32_t standby, bool standbyMD)
{
    return operation + 256 * standby + (operationMD ? 0x80 : 0) + (standbyMD ? 0x8000 : 0);
}

// Inverse of CurrentCtrlValue: 0x285 gives {5, true, 2, false}. Each current is masked to four
// bits.
CurrentCtrlFields CurrentCtrlFieldsOf(uint32_t value)
{
    return {int(value & 0xF), (value & 0x80) != 0, int((value >> 8) & 0xF), (value & 0x8000) != 0};
}
