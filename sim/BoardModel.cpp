#include "sim/BoardModel.h"

#include "registers/RegisterMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr uint8_t AddressMask = 0x7F;
// PID_E is a 25-bit two's complement number.
constexpr int64_t PidErrorMax = (int64_t(1) << 24) - 1;
constexpr int64_t PidErrorMin = -(int64_t(1) << 24);
constexpr uint32_t PidErrorMask = (1u << 25) - 1;

int32_t clampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

int ramIndexOf(uint32_t data)
{
    return int((data >> 16) % BoardModel::RamSize);
}

} // namespace

BoardModel::BoardModel()
{
    // One full sine period around mid-scale, as the board comes up before anything is written.
    for (int i = 0; i < RamSize; ++i)
        m_ram[i] = uint16_t(std::lround(2048.0 + 2047.0 * std::sin(2.0 * std::numbers::pi * i / RamSize)));
}

ReplyFrame BoardModel::answer(const CommandFrame &frame, uint32_t nowMs)
{
    advanceTo(nowMs);
    const uint8_t addressByte = frame[TelegramIndex];
    const uint8_t address = addressByte & AddressMask;
    const uint32_t data = uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8
                          | uint32_t(frame[7]);

    uint32_t replyData = data; // a write echoes its data; the program does not look at it
    if (addressByte & WriteFlag)
        setReg(address, data);
    else
        replyData = reg(address);
    // An entry fetched for a RAM read goes out with the reply to the next telegram, whatever
    // that telegram is, in place of its own answer.
    if (m_ramLatch) {
        replyData = *m_ramLatch;
        m_ramLatch.reset();
    }
    if (!(addressByte & WriteFlag) && address == Reg::RAM_ACCESS) {
        const int index = ramIndexOf(data);
        m_ramLatch = (m_filling.ramIndex ? uint32_t(index) << 16 : 0) | m_ram[index];
    }

    ReplyFrame reply{frame[0],
                     frame[1],
                     ReplyStatusGood,
                     m_filling.checksumAndAddress ? addressByte : uint8_t(0),
                     uint8_t(replyData >> 24),
                     uint8_t(replyData >> 16),
                     uint8_t(replyData >> 8),
                     uint8_t(replyData),
                     0};
    if (m_filling.checksumAndAddress)
        reply[PayloadSize] = Checksum(reply.data(), PayloadSize);
    return reply;
}

void BoardModel::advanceTo(uint32_t nowMs)
{
    if (!m_clockSet) {
        m_lastMs = nowMs;
        m_clockSet = true;
        return;
    }
    const int32_t elapsed = int32_t(nowMs - m_lastMs);
    if (elapsed <= 0)
        return;
    m_lastMs = nowMs;

    const int64_t speed = velocity();
    if (speed == 0) {
        m_stepRemainder = 0;
        return;
    }
    const int64_t travel = (speed < 0 ? -speed : speed) * elapsed + m_stepRemainder;
    const int64_t steps = travel / 1000;
    m_stepRemainder = travel % 1000;

    int64_t x = int32_t(m_regs[Reg::X_ACTUAL]);
    if (rampMode() == Position) {
        const int64_t target = int32_t(m_regs[Reg::X_TARGET]);
        if (steps >= (target > x ? target - x : x - target)) {
            x = target;
            m_stepRemainder = 0;
        } else {
            x += target > x ? steps : -steps;
        }
    } else {
        x += speed > 0 ? steps : -steps;
    }
    m_regs[Reg::X_ACTUAL] = uint32_t(clampToInt32(x));
}

uint32_t BoardModel::reg(uint8_t address) const
{
    address &= AddressMask;
    switch (address) {
    case Reg::CHIP_VERSION:
        return ChipVersionWord;
    case Reg::V_ACTUAL:
        return uint32_t(clampToInt32(velocity()));
    case Reg::A_ACTUAL:
        return 0; // the speed changes at once, there is no ramp to report
    case Reg::STATUS:
        return status();
    case Reg::PID_E:
        return positionError();
    case Reg::STALL_VALUE:
        return stallValue();
    case Reg::RAM_ACCESS:
        return m_ramLatch.value_or(0);
    default:
        return m_regs[address];
    }
}

void BoardModel::setReg(uint8_t address, uint32_t value)
{
    address &= AddressMask;
    switch (address) {
    case Reg::AMAX_DMAX:
        m_regs[Reg::A_MAX] = m_regs[Reg::D_MAX] = m_regs[Reg::AMAX_DMAX] = value;
        break;
    case Reg::PID_ISUM:
        m_regs[address] = 0; // any write clears the integral sum
        break;
    case Reg::STALL_THRESH:
        m_stallThreshold = value;
        break;
    case Reg::X_ACTUAL:
        m_regs[address] = value;
        m_stepRemainder = 0;
        break;
    case Reg::RAM_ACCESS:
        m_ram[ramIndexOf(value)] = uint16_t(value & RamValueMask);
        break;
    case Reg::V_ACTUAL:
    case Reg::A_ACTUAL:
    case Reg::STATUS:
    case Reg::PID_E:
    case Reg::CHIP_VERSION:
        break; // read-only: the chip ignores the write
    default:
        m_regs[address] = value;
        break;
    }
}

uint16_t BoardModel::ram(int index) const
{
    return m_ram.at(index);
}

void BoardModel::setRam(int index, uint16_t value)
{
    m_ram.at(index) = uint16_t(value & RamValueMask);
}

int BoardModel::rampMode() const
{
    return int(m_regs[Reg::MODE] & 3);
}

int64_t BoardModel::velocity() const
{
    switch (rampMode()) {
    case Position: {
        const int32_t x = int32_t(m_regs[Reg::X_ACTUAL]);
        const int32_t target = int32_t(m_regs[Reg::X_TARGET]);
        const int64_t vMax = int32_t(m_regs[Reg::V_MAX]);
        const int64_t speed = vMax < 0 ? -vMax : vMax;
        return x == target ? 0 : target > x ? speed : -speed;
    }
    case Velocity:
        return int32_t(m_regs[Reg::V_TARGET]);
    default:
        return 0;
    }
}

uint32_t BoardModel::status() const
{
    const int64_t speed = velocity();
    uint32_t bits = speed == 0 ? StatusVelocityZero : 0;
    if (rampMode() == Position) {
        if (m_regs[Reg::X_ACTUAL] == m_regs[Reg::X_TARGET])
            bits |= StatusTargetPositionReached;
        else if (speed != 0)
            bits |= StatusTargetVelocityReached; // travelling at V_MAX, there is no ramp
    } else if (rampMode() == Velocity) {
        bits |= StatusTargetVelocityReached;
    }
    return bits;
}

uint32_t BoardModel::positionError() const
{
    const int64_t error = int64_t(int32_t(m_regs[Reg::X_TARGET])) - int32_t(m_regs[Reg::X_ACTUAL]);
    return uint32_t(std::clamp(error, PidErrorMin, PidErrorMax)) & PidErrorMask;
}

uint32_t BoardModel::stallValue() const
{
    // Back-EMF grows with speed: 0 at rest, up to 7 when fast.
    const int64_t speed = velocity();
    return uint32_t(std::min<uint64_t>(7, std::bit_width(uint64_t(speed < 0 ? -speed : speed)) / 3));
}
