// The simulated board's ramp generator as a pure function: from the motor's position and velocity
// and the ramp registers, the whole trajectory until the next change, as pieces of constant
// acceleration. A trapezoid (or triangle) to X_TARGET in position mode, a ramp to V_TARGET in
// velocity mode, a ramp to rest otherwise.
//
// Units, as the ramp registers hold them: position in steps, velocity in steps/s, acceleration in
// steps/s², time in seconds from the start of the plan. An acceleration of 0 changes the velocity
// at once.
#pragma once

#include <optional>
#include <vector>

struct RampSettings {
    enum class Mode {
        Position, // to xTarget, at most vMax
        Velocity, // to vTarget
        Stop,     // to rest with dStop
    };
    Mode mode = Mode::Position;
    double xTarget = 0;
    double vTarget = 0; // signed
    double vMax = 0;    // its magnitude counts
    double aMax = 0;    // while the speed grows
    double dMax = 0;    // while the speed falls
    double dStop = 0;   // for a stop: Mode::Stop, a soft stop at a stop switch
    // An active stop switch forbids motion in its direction (left: towards lower positions). A
    // motion into it ends at once, or with dStop when softStop.
    bool stopLeft = false;
    bool stopRight = false;
    bool softStop = false;
    // A stalled motor stops at once and stands.
    bool stalled = false;
};

struct RampPoint {
    double x = 0;
    double v = 0;
    double a = 0;
};

// A stretch of constant acceleration a, from start for duration seconds (the last one lasts
// forever), beginning at position x with velocity v. A velocity that changes at once starts a new
// stretch with the new velocity.
struct RampSegment {
    double start = 0;
    double duration = 0;
    double x = 0;
    double v = 0;
    double a = 0;
};

class RampPlan {
public:
    // The motor at time seconds from the start of the plan (0 or later).
    RampPoint at(double seconds) const;

    // When the motor comes to rest on xTarget, in position mode; none when it does not.
    std::optional<double> arrival() const { return m_arrival; }
    // The stop switch that stopped or refused a motion: -1 left, 1 right, 0 none.
    int stoppedBySwitch() const { return m_stoppedBySwitch; }
    const std::vector<RampSegment> &segments() const { return m_segments; }

private:
    friend RampPlan PlanRamp(double x, double v, const RampSettings &settings);
    RampPlan() = default; // only PlanRamp makes one, never without a stretch
    std::vector<RampSegment> m_segments;
    std::optional<double> m_arrival;
    int m_stoppedBySwitch = 0;
};

// The trajectory of a motor at position x with velocity v under settings, from now on.
RampPlan PlanRamp(double x, double v, const RampSettings &settings);
