#include "sim/RampGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double Forever = std::numeric_limits<double>::infinity();
// A braking way longer than the way left by this share still counts as fitting: a plan made
// again just where braking begins finds the two equal but for rounding.
constexpr double BrakingSlack = 1e-9;

int sideOf(double direction)
{
    return direction < 0 ? -1 : 1;
}

// Lays out a plan stretch by stretch, keeping the time, position and velocity at the end of the
// last one.
class Builder {
public:
    Builder(double x, double v)
        : m_x(x)
        , m_v(v)
    {
    }

    double x() const { return m_x; }
    double v() const { return m_v; }
    double time() const { return m_time; }

    // To the velocity goal at rate; at once for rate 0.
    void changeVelocity(double goal, double rate)
    {
        if (goal == m_v)
            return;
        if (rate <= 0) {
            m_v = goal;
            return;
        }
        const double duration = std::abs(goal - m_v) / rate;
        add(duration, goal > m_v ? rate : -rate);
        m_x += (m_v + goal) / 2 * duration;
        m_v = goal;
    }

    void cruise(double duration)
    {
        if (!(duration > 0))
            return;
        add(duration, 0);
        m_x += m_v * duration;
    }

    // From the velocity now to rest exactly on target, which lies ahead, braking evenly.
    void land(double target)
    {
        const double way = target - m_x;
        if (way * m_v > 0) {
            const double duration = 2 * way / m_v;
            add(duration, -m_v / duration);
        }
        m_x = target;
        m_v = 0;
    }

    std::vector<RampSegment> finish()
    {
        add(Forever, 0);
        return std::move(m_segments);
    }

private:
    void add(double duration, double a)
    {
        m_segments.push_back({m_time, duration, m_x, m_v, a});
        m_time += duration;
    }

    std::vector<RampSegment> m_segments;
    double m_time = 0;
    double m_x;
    double m_v;
};

bool blocked(const RampSettings &settings, double direction)
{
    return (direction < 0 && settings.stopLeft) || (direction > 0 && settings.stopRight);
}

// In velocity mode: the speed grows with aMax and falls with dMax; a change of direction passes
// through rest.
void rampToVelocity(Builder &plan, double goal, const RampSettings &settings)
{
    if (plan.v() * goal < 0)
        plan.changeVelocity(0, settings.dMax);
    plan.changeVelocity(goal, std::abs(goal) > std::abs(plan.v()) ? settings.aMax : settings.dMax);
}

// The highest speed of a move over way that starts at speed and ends at rest, within vMax.
double peakSpeed(double speed, double way, double vMax, double aMax, double dMax)
{
    if (speed >= vMax)
        return vMax;
    const double perA = aMax > 0 ? 1 / aMax : 0;
    const double perD = dMax > 0 ? 1 / dMax : 0;
    if (perA + perD == 0)
        return vMax;
    // (peak² - speed²) / 2aMax to speed up, peak² / 2dMax to brake: together the way.
    return std::min(vMax, std::sqrt((2 * way + speed * speed * perA) / (perA + perD)));
}

// In position mode: a trapezoid (a triangle when the way is short) that ends at rest on xTarget.
// A motor that moves away from the target, or too fast to stop on it, stops first and starts
// again from rest.
void moveToTarget(Builder &plan, const RampSettings &settings, std::optional<double> &arrival,
                  int &stoppedBySwitch)
{
    const double vMax = std::abs(settings.vMax);
    for (;;) {
        const double way = settings.xTarget - plan.x();
        if (way == 0 && plan.v() == 0) {
            arrival = plan.time();
            return;
        }
        // On the target but moving: as if moving away from it.
        const double direction = way != 0 ? (way > 0 ? 1 : -1) : (plan.v() > 0 ? -1 : 1);
        if (vMax == 0 || blocked(settings, direction)) {
            if (vMax != 0)
                stoppedBySwitch = sideOf(direction);
            plan.changeVelocity(0, settings.dMax);
            return;
        }
        const double speed = plan.v() * direction;
        const double braking = settings.dMax > 0 ? speed * speed / (2 * settings.dMax) : 0;
        if (speed < 0 || braking > std::abs(way) * (1 + BrakingSlack)) {
            plan.changeVelocity(0, settings.dMax);
            continue;
        }
        const double peak = peakSpeed(speed, std::abs(way), vMax, settings.aMax, settings.dMax);
        plan.changeVelocity(direction * peak, peak > speed ? settings.aMax : settings.dMax);
        const double brakingAtPeak = settings.dMax > 0 ? peak * peak / (2 * settings.dMax) : 0;
        plan.cruise((std::abs(settings.xTarget - plan.x()) - brakingAtPeak) / peak);
        plan.land(settings.xTarget);
        arrival = plan.time();
        return;
    }
}

} // namespace

RampPoint RampPlan::at(double seconds) const
{
    const auto segment = std::find_if(m_segments.begin(), m_segments.end(), [seconds](const RampSegment &s) {
        return seconds < s.start + s.duration;
    });
    const RampSegment &s = segment != m_segments.end() ? *segment : m_segments.back();
    const double t = std::max(0.0, seconds - s.start);
    return {s.x + s.v * t + s.a * t * t / 2, s.v + s.a * t, s.a};
}

RampPlan PlanRamp(double x, double v, const RampSettings &settings)
{
    RampPlan result;
    Builder plan(x, v);
    if (settings.stalled) {
        plan.changeVelocity(0, 0);
    } else {
        if (blocked(settings, v)) {
            result.m_stoppedBySwitch = sideOf(v);
            plan.changeVelocity(0, settings.softStop ? settings.dStop : 0);
        }
        switch (settings.mode) {
        case RampSettings::Mode::Position:
            moveToTarget(plan, settings, result.m_arrival, result.m_stoppedBySwitch);
            break;
        case RampSettings::Mode::Velocity:
            if (blocked(settings, settings.vTarget)) {
                result.m_stoppedBySwitch = sideOf(settings.vTarget);
                rampToVelocity(plan, 0, settings);
            } else {
                rampToVelocity(plan, settings.vTarget, settings);
            }
            break;
        case RampSettings::Mode::Stop:
            plan.changeVelocity(0, settings.dStop);
            break;
        }
    }
    result.m_segments = plan.finish();
    return result;
}
