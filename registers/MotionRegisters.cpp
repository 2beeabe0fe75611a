#include "registers/MotionRegisters.h"

#include <algorithm>
#include <array>

namespace {

struct MotionRegister {
    uint8_t address;
    const char *reason;
};

// In the order a profile writes them. The counters the chip itself moves as the motor turns are
// positions the ramp, the PID regulator or the coil currents follow; the targets start a move in
// their ramp mode; the ramp mode picks which of them runs.
constexpr std::array<MotionRegister, 7> kMotion{{
    {Reg::X_ACTUAL, "sets the position counter; position mode then runs from there to X_TARGET"},
    {Reg::X_ENC, "sets the encoder counter; with PID on, the regulator turns the motor to match X_ACTUAL"},
    {Reg::MICROSTEP_ADDR, "turns the coil currents to another point of the sine wave; the rotor follows"},
    {Reg::VENC_US_POS, "sets the microstep position taken from the encoder; the coil currents follow it"},
    {Reg::V_TARGET, "velocity mode runs at it"},
    {Reg::X_TARGET, "position mode runs to it"},
    {Reg::MODE, "its ramp mode starts a move to X_TARGET or at V_TARGET; PID on lets the regulator turn the motor"},
}};

// The place of reg in the write order; kMotion.size() for a configuration register.
size_t motionRank(const RegisterInfo &reg)
{
    const auto found = std::find_if(kMotion.begin(), kMotion.end(),
                                    [&reg](const MotionRegister &m) { return m.address == reg.address; });
    return size_t(found - kMotion.begin());
}

} // namespace

QString MotionReason(const RegisterInfo &reg)
{
    const size_t rank = motionRank(reg);
    return rank < kMotion.size() ? QString::fromLatin1(kMotion[rank].reason) : QString();
}

bool IsMotionRegister(const RegisterInfo &reg)
{
    return motionRank(reg) < kMotion.size();
}

std::vector<const RegisterInfo *> MotionRegisters()
{
    std::vector<const RegisterInfo *> registers;
    for (const MotionRegister &m : kMotion)
        registers.push_back(&RegisterAt(m.address));
    return registers;
}

ProfileWrites PlanProfileWrites(const std::vector<RegisterFileLine> &lines, bool allowMotion)
{
    ProfileWrites plan;
    std::vector<RegisterFileLine> motion;
    for (const RegisterFileLine &line : lines) {
        if (!IsMotionRegister(*line.reg)) {
            plan.writes.push_back(line);
            continue;
        }
        motion.push_back(line);
        if (!allowMotion)
            plan.refused << QStringLiteral("line %1: %2 moves the motor: %3")
                                .arg(line.line)
                                .arg(QString::fromLatin1(line.reg->name), MotionReason(*line.reg));
    }
    if (!plan.allowed()) {
        plan.writes.clear(); // the file is refused whole
        return plan;
    }
    std::stable_sort(motion.begin(), motion.end(), [](const RegisterFileLine &a, const RegisterFileLine &b) {
        return motionRank(*a.reg) < motionRank(*b.reg);
    });
    plan.writes.insert(plan.writes.end(), motion.begin(), motion.end());
    return plan;
}

QString LineList(const std::vector<RegisterFileLine> &writes)
{
    std::vector<int> lines;
    for (const RegisterFileLine &write : writes)
        lines.push_back(write.line);
    std::sort(lines.begin(), lines.end());
    QStringList runs;
    for (size_t i = 0; i < lines.size();) {
        size_t end = i;
        while (end + 1 < lines.size() && lines[end + 1] == lines[end] + 1)
            ++end;
        runs << (end == i ? QString::number(lines[i]) : QStringLiteral("%1..%2").arg(lines[i]).arg(lines[end]));
        i = end + 1;
    }
    if (runs.isEmpty())
        return QStringLiteral("no line");
    return (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + runs.join(QStringLiteral(", "));
}
