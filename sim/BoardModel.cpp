/*
 * Simulates the board's replies to command telegrams. answer moves a millisecond clock forward,
 * writes or reads a register, and packs the reply. Motion is not stepped. Each write that affects
 * the ramp calls replan, which plans a new ramp from the present position and speed. Reads of
 * position, speed, status, error and stall work out the plan at the time since it started. Plain
 * registers live in m_regs and RAM entries in m_ram. A RAM read is answered one telegram later
 * through m_ramLatch, and m_filling picks which reply fields carry data.
 */
#include "sim/BoardModel.h"

#include "registers/RegisterMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Only the low seven bits of an address byte pick a register.
constexpr uint8_t AddressMask = 0x7F;
// PID_E is a 25-bit two's complement number.
constexpr int64_t PidErrorMax = (int64_t(1) << 24) - 1;
constexpr int64_t PidErrorMin = -(int64_t(1) << 24);
// Keeps the low 25 bits, so -1 is 0x1FFFFFF.
constexpr uint32_t PidErrorMask = (1u << 25) - 1;

int32_t clampToInt32(int64_t value)
{
    // Saturates: 3e9 becomes 2147483647, and -3e9 becomes the int32 minimum.
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

int ramIndexOf(uint32_t data)
{
    // The index wraps modulo RamSize, so any entry number lands inside m_ram.
    return RamEntryOf(data) % BoardModel::RamSize;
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
    // The clock moves first, so values read in this telegram are those at its time.
    advanceTo(nowMs);
    const uint8_t addressByte = frame[TelegramIndex];
    const uint8_t address = addressByte & AddressMask;
    // The four data bytes are big-endian, most significant first.
    const uint32_t data = uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8
                          | uint32_t(frame[7]);

    uint32_t replyData = m_filling.writeData ? data : 0; // a write's reply, where it echoes the data
    if (addressByte & WriteFlag)
        setReg(address, data);
    else
        replyData = reg(address);
    // An entry fetched for a RAM read goes out with the reply to the next telegram, whatever
    // that telegram is, in place of its own answer.
    if (m_ramLatch) {
        // The latch is taken before a new RAM read fills it. In two RAM reads in a row, the second
        // reply carries the first read's entry, and a third telegram carries the second's.
        replyData = *m_ramLatch;
        m_ramLatch.reset();
    }
    if (!(addressByte & WriteFlag) && address == Reg::RAM_ACCESS) {
        const int index = ramIndexOf(data);
        // The entry carries its own index only when m_filling.ramIndex is set; otherwise it
        // carries index 0.
        m_ramLatch = RamWord(m_filling.ramIndex ? index : 0, m_ram[index]);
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
    // The checksum covers the first PayloadSize bytes. Without checksumAndAddress, both the
    // address byte and the checksum stay 0.
    if (m_filling.checksumAndAddress)
        reply[PayloadSize] = Checksum(reply.data(), PayloadSize);
    return reply;
}

void BoardModel::advanceTo(uint32_t nowMs)
{
    // The first call only sets the reference, so simulated time starts at 0 with the first
    // telegram.
    if (!m_clockSet) {
        m_lastMs = nowMs;
        m_clockSet = true;
        return;
    }
    // The unsigned difference survives the millisecond count wrapping: last 4294967290 and now 6
    // give 12. A clock that stays put or goes back leaves time unchanged.
    const int32_t elapsed = int32_t(nowMs - m_lastMs);
    if (elapsed <= 0)
        return;
    m_lastMs = nowMs;
    m_nowMs += elapsed;
}

void BoardModel::setStopSwitches(bool left, bool right)
{
    uint32_t &word = m_regs[Reg::SWITCH_STATUS];
    word = (word & ~(SwitchLeftActive | SwitchRightActive)) | (left ? SwitchLeftActive : 0)
           | (right ? SwitchRightActive : 0);
    // A released switch no longer holds the motor.
    if (!left)
        word &= ~SwitchLeftEvent;
    if (!right)
        word &= ~SwitchRightEvent;
    // Replanning applies the new switch state at once; a switch that stops the ramp latches its
    // event bit there.
    replan();
}

void BoardModel::setStalled(bool stalled)
{
    uint32_t &word = m_regs[Reg::DRIVER_STATUS_FLAGS];
    word = stalled ? word | DriverStall : word & ~DriverStall;
    replan();
}

RampSettings BoardModel::rampSettings() const
{
    RampSettings settings;
    switch (rampMode()) {
    case Position:
        settings.mode = RampSettings::Mode::Position;
        break;
    case Velocity:
        settings.mode = RampSettings::Mode::Velocity;
        break;
    default:
        settings.mode = RampSettings::Mode::Stop;
        break;
    }
    settings.xTarget = int32_t(m_regs[Reg::X_TARGET]);
    settings.vTarget = int32_t(m_regs[Reg::V_TARGET]);
    // Only the size of V_MAX counts: -5000 gives 5000.
    settings.vMax = std::abs(double(int32_t(m_regs[Reg::V_MAX])));
    settings.aMax = m_regs[Reg::A_MAX];
    settings.dMax = m_regs[Reg::D_MAX];
    settings.dStop = m_regs[Reg::D_STOP];
    const uint32_t switchMode = m_regs[Reg::SWITCH_MODE];
    const uint32_t switches = m_regs[Reg::SWITCH_STATUS];
    // A switch stops the motor only when SWITCH_MODE enables it and it is active.
    settings.stopLeft = (switchMode & SwitchLeftEnable) && (switches & SwitchLeftActive);
    settings.stopRight = (switchMode & SwitchRightEnable) && (switches & SwitchRightActive);
    settings.softStop = switchMode & SwitchSoftStop;
    settings.stalled = m_regs[Reg::DRIVER_STATUS_FLAGS] & DriverStall;
    return settings;
}

uint32_t BoardModel::reg(uint8_t address) const
{
    address &= AddressMask;
    switch (address) {
    case Reg::CHIP_VERSION:
        return ChipVersionWord;
    case Reg::X_ACTUAL:
        return uint32_t(clampToInt32(std::llround(position())));
    case Reg::V_ACTUAL:
        return uint32_t(clampToInt32(std::llround(motor().v)));
    case Reg::A_ACTUAL:
        return uint32_t(clampToInt32(std::llround(motor().a)));
    case Reg::X_ENC:
        return uint32_t(clampToInt32(encoderPosition()));
    case Reg::STATUS:
        return status();
    case Reg::PID_E:
        return positionError();
    case Reg::STALL_VALUE:
        return stallValue();
    case Reg::RAM_ACCESS:
        // Shows the entry waiting for the next reply, or 0 when none waits.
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
        // One write sets the same acceleration and deceleration.
        m_regs[Reg::A_MAX] = m_regs[Reg::D_MAX] = m_regs[Reg::AMAX_DMAX] = value;
        replan();
        break;
    case Reg::PID_ISUM:
        m_regs[address] = 0; // any write clears the integral sum
        break;
    case Reg::STALL_THRESH:
        m_stallThreshold = value;
        break;
    case Reg::X_ACTUAL:
        // The count is set; the motor and its encoder stay where they are.
        rebaseEncoder(int32_t(value));
        replan(int32_t(value));
        break;
    case Reg::X_ENC:
        // The encoder reads the written value here, and further motion counts from this position.
        m_encoderBase = int32_t(value);
        m_encoderOrigin = position();
        break;
    case Reg::ENC_CONST:
    case Reg::ENC_MODE:
        // Rebasing first keeps the count so far, so only motion after the write uses the new
        // constant or mode.
        rebaseEncoder(position());
        m_regs[address] = value;
        break;
    case Reg::MODE:
    case Reg::V_MAX:
    case Reg::V_TARGET:
    case Reg::A_MAX:
    case Reg::D_MAX:
    case Reg::D_STOP:
    case Reg::X_TARGET:
    case Reg::SWITCH_MODE:
    case Reg::SWITCH_STATUS:
    case Reg::DRIVER_STATUS_FLAGS:
        m_regs[address] = value;
        replan();
        break;
    case Reg::RAM_ACCESS:
        // A RAM write lands at once; only a RAM read goes through the latch.
        m_ram[ramIndexOf(value)] = RamValueOf(value) & RamValueMask;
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
    // at() throws std::out_of_range for an index outside the RAM.
    m_ram.at(index) = uint16_t(value & RamValueMask);
}

int BoardModel::rampMode() const
{
    // The ramp mode is the low two bits of MODE.
    return int(m_regs[Reg::MODE] & 3);
}

double BoardModel::elapsedSeconds() const
{
    return double(m_nowMs - m_planStartMs) / 1000;
}

RampPoint BoardModel::motor() const
{
    return m_plan.at(elapsedSeconds());
}

double BoardModel::position() const
{
    // A motor that runs off the end of the count stays at it.
    return std::clamp(motor().x, double(std::numeric_limits<int32_t>::min()),
                      double(std::numeric_limits<int32_t>::max()));
}

int64_t BoardModel::encoderPosition() const
{
    // ENC_CONST is fixed point, divided by 10000 in decimal mode and by 65536 otherwise. 0x10000
    // in binary mode is 1.0 count per step, and 25600 in decimal mode is 2.56.
    const double divisor = m_regs[Reg::ENC_MODE] & EncDecimalDivisor ? 10000 : 65536;
    const double countsPerStep = int32_t(m_regs[Reg::ENC_CONST]) / divisor;
    return m_encoderBase + std::llround((position() - m_encoderOrigin) * countsPerStep);
}

void BoardModel::replan(std::optional<double> newPosition)
{
    // The present speed carries into the new plan, so a change during a move starts from where and
    // how fast the motor is.
    const double x = newPosition.value_or(position());
    m_plan = PlanRamp(x, motor().v, rampSettings());
    m_planStartMs = m_nowMs;
    // A negative side is the left switch and a positive side the right; 0 means no switch stopped
    // the plan.
    if (const int side = m_plan.stoppedBySwitch())
        m_regs[Reg::SWITCH_STATUS] |= side < 0 ? SwitchLeftEvent : SwitchRightEvent;
}

void BoardModel::rebaseEncoder(double origin)
{
    m_encoderBase = encoderPosition();
    m_encoderOrigin = origin;
}

uint32_t BoardModel::status() const
{
    const int64_t speed = std::llround(motor().v);
    uint32_t bits = speed == 0 ? StatusVelocityZero : 0;
    if (rampMode() == Position) {
        // Target reached means the time since planning has reached the plan's arrival.
        if (const std::optional<double> arrival = m_plan.arrival(); arrival && elapsedSeconds() >= *arrival)
            bits |= StatusTargetPositionReached;
        const int64_t vMax = std::abs(int64_t(int32_t(m_regs[Reg::V_MAX])));
        // A V_MAX of 0 is excluded, or standing still would count as cruising.
        if (vMax != 0 && std::abs(speed) == vMax)
            bits |= StatusTargetVelocityReached; // cruising
    } else if (rampMode() == Velocity && speed == int32_t(m_regs[Reg::V_TARGET])) {
        bits |= StatusTargetVelocityReached;
    }
    return bits;
}

uint32_t BoardModel::positionError() const
{
    // A target of 0 with the motor at 100 gives -100, sent as 0x1FFFF9C.
    const int64_t error = int64_t(int32_t(m_regs[Reg::X_TARGET])) - int32_t(reg(Reg::X_ACTUAL));
    return uint32_t(std::clamp(error, PidErrorMin, PidErrorMax)) & PidErrorMask;
}

uint32_t BoardModel::stallValue() const
{
    // Back-EMF grows with speed: 0 at rest, up to 7 when fast.
    const int64_t speed = std::llround(std::abs(motor().v));
    // Speed 0 gives 0 and speed 1000 (ten bits) gives 3. From 1,048,576 (21 bits) on, the value
    // stays at 7.
    return uint32_t(std::min<uint64_t>(7, std::bit_width(uint64_t(speed)) / 3));
}
