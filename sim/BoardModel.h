// The evaluation board as the link sees it: answers one CommandFrame with one ReplyFrame from a
// register file, the chip version word, the sine-wave RAM with its one-telegram read delay (the
// entry comes back in the reply to the next telegram, whatever it is) and a motion model: the ramp
// generator of RampGenerator.h driven by the ramp registers, with A_ACTUAL, V_ACTUAL, X_ACTUAL,
// X_ENC and the STATUS bits following it, and stop switches and a stall one can inject. No threads
// and no I/O; time comes in as a wrapping millisecond tick, so a test decides exactly how much of
// it passes.
#pragma once

#include "link/Frames.h"
#include "sim/RampGenerator.h"

#include <array>
#include <cstdint>
#include <optional>

class BoardModel {
public:
    static constexpr int RegisterCount = 128;
    static constexpr int RamSize = 8192;
    static constexpr uint16_t RamValueMask = 0x0FFF;
    // Chip number 0x836 in bits 23..12, version 1.05 in bits 11..0.
    static constexpr uint32_t ChipVersionWord = 0x00836105;

    // Ramp modes in MODE bits 1..0.
    enum RampMode { Position = 0, Reserved = 1, Velocity = 2, Hold = 3 };

    // STATUS bits the motion model drives.
    static constexpr uint32_t StatusTargetPositionReached = 1u << 0;
    static constexpr uint32_t StatusTargetVelocityReached = 1u << 1;
    static constexpr uint32_t StatusVelocityZero = 1u << 2;
    // SWITCH_MODE bits the motion model obeys.
    static constexpr uint32_t SwitchLeftEnable = 1u << 0;
    static constexpr uint32_t SwitchRightEnable = 1u << 1;
    static constexpr uint32_t SwitchSoftStop = 1u << 5;
    // SWITCH_STATUS bits: the switches as injected, and the stops they caused.
    static constexpr uint32_t SwitchLeftActive = 1u << 0;
    static constexpr uint32_t SwitchRightActive = 1u << 1;
    static constexpr uint32_t SwitchLeftEvent = 1u << 4;
    static constexpr uint32_t SwitchRightEvent = 1u << 5;
    // DRIVER_STATUS_FLAGS bit of a stalled motor.
    static constexpr uint32_t DriverStall = 1u << 2;
    // ENC_MODE bit that makes ENC_CONST count in 1/10000 rather than 1/65536.
    static constexpr uint32_t EncDecimalDivisor = 1u << 13;

    // How the board fills the parts of a reply that the kit never looked at. A board may leave
    // the checksum and the address byte 0, may answer a RAM read with the entry's value alone,
    // without its index in bits 31..16, and may answer a write with 0 rather than the data written.
    struct ReplyFilling {
        bool checksumAndAddress = true;
        bool ramIndex = true;
        bool writeData = true;
    };
    static constexpr ReplyFilling Unfilled{false, false, false};
    // Checksum and address byte filled, nothing echoed: the board the description promises no more of.
    static constexpr ReplyFilling NoEcho{true, false, false};

    BoardModel();

    void setReplyFilling(ReplyFilling filling) { m_filling = filling; }
    ReplyFilling replyFilling() const { return m_filling; }

    // The board's reply to one request at time nowMs: the motion is first brought up to nowMs,
    // then the telegram is carried out. Status 100; bytes 0 and 1 and, where the board fills it,
    // the address byte echo the request; a read carries the register's word, a write echoes its
    // data where the board echoes it.
    ReplyFrame answer(const CommandFrame &frame, uint32_t nowMs);

    // Moves the motor up to nowMs. The first call only sets the clock; a tick earlier than the
    // last one moves nothing.
    void advanceTo(uint32_t nowMs);

    // Faults one can inject, acting at the time of the last advance. A stop switch (as the chip
    // sees it, after polarity and swap) sets its SWITCH_STATUS bit; where SWITCH_MODE enables it,
    // it stops a motion in its direction (left: towards lower positions) at once, or with D_STOP
    // when soft stops are enabled, sets its stop event bit and holds the motor until released,
    // which clears the event bit. A stall sets DRIVER_STATUS_FLAGS bit 2 and stops the motor at
    // once until it is cleared. Either way the ramp goes on towards its target once the fault is
    // gone.
    void setStopSwitches(bool left, bool right);
    void setStalled(bool stalled);

    // What the ramp registers, the stop switches and the stall ask of the ramp generator now.
    RampSettings rampSettings() const;

    // What a read of address would return now, without advancing time; for RAM_ACCESS, the
    // entry that the reply to the next telegram will carry (0 when no RAM read is pending).
    uint32_t reg(uint8_t address) const;
    // Carries out a write telegram to address, as if it had come over the link.
    void setReg(uint8_t address, uint32_t value);
    // The last value written to STALL_THRESH; reads at its address return the stall value.
    uint32_t stallThreshold() const { return m_stallThreshold; }

    // Entries 0..8191; other indexes throw std::out_of_range. Values keep their low 12 bits.
    uint16_t ram(int index) const;
    void setRam(int index, uint16_t value);

private:
    int rampMode() const;
    double elapsedSeconds() const; // since the plan was made
    RampPoint motor() const;       // now
    double position() const;       // now, within the 32-bit range of X_ACTUAL
    int64_t encoderPosition() const;
    // Makes the plan again from now, for new settings; at position when one is written.
    void replan(std::optional<double> position = {});
    // Makes the encoder count on from where it is, for a new scale or a written X_ACTUAL.
    void rebaseEncoder(double origin);
    uint32_t status() const;
    uint32_t positionError() const;
    uint32_t stallValue() const;

    std::array<uint32_t, RegisterCount> m_regs{};
    std::array<uint16_t, RamSize> m_ram{};
    // The entry the last RAM read asked for, as its index in bits 31..16 and its value in
    // 15..0: the reply to the next telegram carries it.
    std::optional<uint32_t> m_ramLatch;
    uint32_t m_stallThreshold = 0;
    ReplyFilling m_filling;
    // The motion is the plan made at m_planStartMs, read at the model's own millisecond count,
    // which does not wrap; reads change nothing, so the call spacing cannot change the ramp.
    RampPlan m_plan = PlanRamp(0, 0, RampSettings()); // at rest on X_TARGET, as it comes up
    int64_t m_planStartMs = 0;
    int64_t m_nowMs = 0;
    uint32_t m_lastMs = 0;
    bool m_clockSet = false;
    // X_ENC read m_encoderBase while the motor stood at m_encoderOrigin.
    int64_t m_encoderBase = 0;
    double m_encoderOrigin = 0;
};
