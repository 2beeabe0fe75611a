// The KRV836 register catalogue: every chip register the program knows, with its address, the
// page and radio position through which it is edited, its access, the range a page accepts, how
// its actual value is shown and the captions of its bits; the SPI telegram that carries a
// register value; and the encodings of the registers made of several fields.
#pragma once

#include "link/Frames.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Register addresses (7 bits). Everything else names a register through these.
namespace Reg {
inline constexpr uint8_t MODE = 0x00, X_ACTUAL = 0x01, V_ACTUAL = 0x02, V_MAX = 0x03, V_TARGET = 0x04,
                         A_MAX = 0x05, D_MAX = 0x06, D_STOP = 0x07, BOW_MAX = 0x08, X_TARGET = 0x09,
                         X_COMPARE = 0x0A, STATUS = 0x0B, A_ACTUAL = 0x0C, SD_SCALE = 0x0D, AMAX_DMAX = 0x0F;
inline constexpr uint8_t ENC_CONST = 0x10, X_ENC = 0x11, ENC_MODE = 0x12, ENC_STATUS = 0x13, ENC_LATCH = 0x14,
                         X_LATCH = 0x15, ENC_WARN_DIST = 0x16, VENC_US_CONST = 0x17, VENC_US_POS = 0x18,
                         VENC_US_SEL = 0x19;
inline constexpr uint8_t PID_P = 0x20, PID_I = 0x21, PID_D = 0x22, PID_ICLIP = 0x23, PID_ISUM = 0x24,
                         PID_D_CLKDIV = 0x25, PID_DV_CLIP = 0x27, PID_E = 0x28, PID_V_ACTUAL = 0x29,
                         PID_TOLERANCE = 0x2A;
inline constexpr uint8_t PULSE_MAX = 0x30, PULSE_XSTEP_DIV = 0x31, STEP_DIR_MODE = 0x32, MICROSTEP_ADDR = 0x33,
                         STANDBY_DELAY = 0x34, PULSE_LENGTH = 0x35;
inline constexpr uint8_t SWITCH_MODE = 0x40, SWITCH_STATUS = 0x41, POS_LIMIT_L = 0x42, POS_LIMIT_R = 0x43;
inline constexpr uint8_t SEQ_MODE = 0x54, CURRENT_CTRL = 0x55, STALL_THRESH = 0x56, STALL_VALUE = 0x56,
                         DRIVER_STATUS_FLAGS = 0x57, CHOP_CLOCK_DIV = 0x59;
inline constexpr uint8_t CHIP_VERSION = 0x60, INTERRUPT_MASK = 0x61, INTERRUPT_FLAG = 0x62,
                         RAM_ACCESS = RamReadAddressByte;
} // namespace Reg

// The register pages, in the order of the main window's tabs.
enum class RegisterPageId { RampGen, Encoder, PID, StepDir, RefSwitch, Sequencer, Interrupt };
inline constexpr int RegisterPageCount = 7;

enum RegisterAccess : uint8_t {
    AccessWrite = 1,         // written from its page
    AccessRead = 2,          // read by the status poll
    AccessReadOnRequest = 4, // read by the poll only when asked for
};

// Where the actual value shown for a register comes from.
enum class ActualSource { None, Poll, Send };

// What a write does beyond setting the register. A register that holds the value written is the
// same after a second write of it; one whose write acts is not: a counter set twice loses what it
// counted in between (X_ACTUAL, X_ENC, MICROSTEP_ADDR, VENC_US_POS), and a write that clears
// (PID_ISUM, the flags of INTERRUPT_FLAG) clears what came meanwhile. Such a write is never sent
// twice for one request.
enum class WriteEffect { Holds, Acts };

// One bit (or field) of a register, with the caption the program shows for it.
struct BitCaption {
    int bit;
    const char *caption;
};

struct RegisterInfo {
    const char *name;
    uint8_t address;
    std::optional<RegisterPageId> page; // none: CHIP_VERSION, RAM_ACCESS
    int position;                       // radio position on its page, -1 when read-only
    uint8_t access;
    int32_t min, max;                   // range of a new value; 0..0 means any 32-bit value
    int binaryDigits;                   // actual value as this many binary digits; 0: decimal or other
    ActualSource actual;
    std::span<const BitCaption> bits;
    WriteEffect write = WriteEffect::Holds;

    // Writing it again with the same value changes nothing on the chip.
    bool writeMayRepeat() const { return write == WriteEffect::Holds; }
};

// The whole catalogue, in address order.
std::span<const RegisterInfo> Registers();
const RegisterInfo &RegisterAt(uint8_t address);
// The register edited at radio position on page.
const RegisterInfo &RegisterOnPage(RegisterPageId page, int position);
// The number of radio positions on a page.
int RegisterCountOnPage(RegisterPageId page);

// Bit captions by register, in bit order.
namespace Bits {
extern const std::array<BitCaption, 4> RampMode;       // MODE bits 1..0, the four ramp modes
extern const std::array<BitCaption, 8> Mode;           // MODE bits 2..9
extern const std::array<BitCaption, 14> EncMode;
extern const std::array<BitCaption, 4> VencMicrostep; // VENC_US_SEL bits 1..0
extern const std::array<BitCaption, 4> VencAngle;     // VENC_US_SEL bits 9..8
extern const std::array<BitCaption, 1> StepDirMode;
extern const std::array<BitCaption, 14> SwitchMode;
extern const std::array<BitCaption, 8> Interrupt;
extern const std::array<BitCaption, 4> Status;
extern const std::array<BitCaption, 7> SwitchStatus;
extern const std::array<BitCaption, 3> DriverStatus;
extern const std::array<BitCaption, 2> SeqMode;       // divider field, stop flag
extern const std::array<BitCaption, 4> CurrentCtrl;   // operation, its MD, standby, its MD
} // namespace Bits

QString Caption(const BitCaption &bit);

// ---- SPI telegram -------------------------------------------------------------------------

// Address byte, then the 32-bit data word most significant byte first.
using SpiTelegram = std::array<uint8_t, 5>;
using DataBytes = std::array<uint8_t, 4>;

constexpr uint8_t WriteAddressByte(uint8_t address)
{
    return uint8_t(WriteFlag | address);
}

// The two's complement bytes of value, most significant first; never masked to a register width.
DataBytes ToDataBytes(int32_t value);
// Four data bytes, most significant first, as a signed 32-bit word.
int32_t FromDataBytes(uint8_t b31_24, uint8_t b23_16, uint8_t b15_8, uint8_t b7_0);

SpiTelegram WriteTelegram(uint8_t address, int32_t value);
SpiTelegram ReadTelegram(uint8_t address);

// A byte as exactly two upper-case hexadecimal digits.
QString HexByte(uint8_t byte);

// The telegram that the register pages compose and Send writes.
struct PendingTelegram {
    uint8_t address = 0; // the write address byte of the selected register
    int32_t value = 0;
    SpiTelegram telegram() const { return WriteTelegram(uint8_t(address & ~WriteFlag), value); }
};

// ---- Registers made of several fields -----------------------------------------------------

// MODE: ramp mode in bits 1..0, the flags of bits 2..9 as one number whose bit 0 is MODE bit 2.
int32_t ModeValue(int rampMode, uint32_t flags);
struct ModeFields {
    int rampMode;
    uint32_t flags;
};
ModeFields ModeFieldsOf(uint32_t value);

// VENC_US_SEL: microstep selector in bits 1..0, angle selector in bits 9..8.
int32_t VencUsSelValue(int microstep, int angle);
struct VencUsSelFields {
    int microstep;
    int angle;
};
VencUsSelFields VencUsSelFieldsOf(uint32_t value);

// SEQ_MODE: micro step divider in bits 2..0 (the poll shows bits 3..0), "Sequencer stop" in bit 7.
int32_t SeqModeValue(int32_t divider, bool stop);
struct SeqModeFields {
    int divider; // bits 3..0
    bool stop;
};
SeqModeFields SeqModeFieldsOf(uint32_t value);

// CURRENT_CTRL: operation current bits 3..0 with its MD flag in bit 7, standby current bits
// 11..8 with its MD flag in bit 15.
int32_t CurrentCtrlValue(int32_t operation, bool operationMD, int32_t standby, bool standbyMD);
struct CurrentCtrlFields {
    int operation;
    bool operationMD;
    int standby;
    bool standbyMD;
};
CurrentCtrlFields CurrentCtrlFieldsOf(uint32_t value);
