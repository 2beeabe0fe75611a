// The figures of a step response, from a channel's (time, value) samples, the time the step was
// given and its target (the value sent):
// - the step runs from the value at its start (the last sample at or before it, else the first
//   after) to the target;
// - rise time: from the response's first reaching 10 % of the step to its first reaching 90 %
//   after that; none when it never reaches 90 %;
// - overshoot: how far it went past the target, in % of the step; 0 when it never did;
// - settling time: from the step's start until the response stays within the band (± a
//   percentage of the step) around the target; none when its last sample is outside;
// - final error: the last sample less the target.
// Crossing times are taken on straight lines between samples.
#pragma once

#include "tools/SampleRing.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct StepPoint {
    double timeMs;
    double value;
};

struct StepFigures {
    double initial = 0; // where the step started
    std::optional<double> riseTimeMs;
    double overshootPercent = 0;
    std::optional<double> settlingTimeMs;
    double finalError = 0;
};

inline constexpr double DefaultStepBandPercent = 2;

// None when there is no sample at or after the start, or the step is 0.
std::optional<StepFigures> StepResponse(std::span<const StepPoint> samples, double startMs, double target,
                                        double bandPercent);

// A ring's samples as points.
std::vector<StepPoint> StepPoints(const SampleRing &ring);

// The channel whose response to a value sent to the register at address the figures are of by
// default: the actual position for X_TARGET, the actual velocity for V_TARGET; none for others.
std::optional<uint8_t> StepChannelFor(uint8_t address);

// The figures as lines: "rise time (10-90 %): 312.4 ms", "overshoot: 1.3 %",
// "settling time (±2 %): 498.1 ms" or "settling time (±2 %): not settled", "final error: -3".
QStringList StepFiguresLines(const StepFigures &figures, double bandPercent);
