// A move from rest over way (negative: backwards) that speeds up at a to peak, cruises, and brakes
// at d to rest on its end; a or d of 0 change the speed at once. Worked out the textbook way,
// apart from the ramp generator, to check the simulated board's ramps against.
#pragma once

#include <cmath>

struct Trapezoid {
    double way;
    double peak;
    double a;
    double d;

    double accelerating() const { return a > 0 ? peak / a : 0; }
    double braking() const { return d > 0 ? peak / d : 0; }
    double wayAccelerating() const { return peak * accelerating() / 2; }
    double wayBraking() const { return peak * braking() / 2; }
    double cruising() const { return (std::abs(way) - wayAccelerating() - wayBraking()) / peak; }
    double arrival() const { return accelerating() + cruising() + braking(); }

    struct Point {
        double x;
        double v;
        double a;
    };
    // Position from the start, velocity and acceleration at t seconds; each stretch holds from
    // its first instant on.
    Point at(double t) const
    {
        const double sign = way < 0 ? -1 : 1;
        const double cruiseFrom = accelerating();
        const double brakeFrom = cruiseFrom + cruising();
        Point p{std::abs(way), 0, 0};
        if (t < cruiseFrom) {
            p = {a * t * t / 2, a * t, a};
        } else if (t < brakeFrom) {
            p = {wayAccelerating() + peak * (t - cruiseFrom), peak, 0};
        } else if (t < arrival()) {
            const double s = t - brakeFrom;
            p = {std::abs(way) - wayBraking() + peak * s - d * s * s / 2, peak - d * s, -d};
        }
        return {sign * p.x, sign * p.v, sign * p.a};
    }
};
