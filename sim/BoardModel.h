// The evaluation board as the link sees it: answers one CommandFrame with one ReplyFrame from a
// register file, the chip version word, the sine-wave RAM with its one-telegram read delay (the
// entry comes back in the reply to the next telegram, whatever it is) and a small motion model. No threads and no I/O; time comes in as a wrapping millisecond tick, so a
// test decides exactly how much of it passes.
#pragma once

#include "link/Frames.h"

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

    // How the board fills the parts of a reply that the kit never looked at. A board may leave
    // the checksum and the address byte 0, and may answer a RAM read with the entry's value alone,
    // without its index in bits 31..16.
    struct ReplyFilling {
        bool checksumAndAddress = true;
        bool ramIndex = true;
    };
    static constexpr ReplyFilling Unfilled{false, false};

    BoardModel();

    void setReplyFilling(ReplyFilling filling) { m_filling = filling; }
    ReplyFilling replyFilling() const { return m_filling; }

    // The board's reply to one request at time nowMs: the motion is first brought up to nowMs,
    // then the telegram is carried out. Status 100; bytes 0 and 1 and, where the board fills it,
    // the address byte echo the request; a read carries the register's word, a write echoes its
    // data.
    ReplyFrame answer(const CommandFrame &frame, uint32_t nowMs);

    // Moves the motor up to nowMs. The first call only sets the clock; a tick earlier than the
    // last one moves nothing.
    void advanceTo(uint32_t nowMs);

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
    int64_t velocity() const; // signed steps per second; |V_MAX| may be 2^31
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
    // Step fractions carried between advances, in steps x milliseconds, so that slow speeds
    // still move over many short intervals.
    int64_t m_stepRemainder = 0;
    uint32_t m_lastMs = 0;
    bool m_clockSet = false;
};
