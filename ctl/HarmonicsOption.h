// The waveform calculator's harmonics as krv836ctl takes them: up to three terms
// "sin:AMPLITUDE:FREQUENCY" or "cos:…", separated by commas; the terms not given have amplitude
// 0. Numbers are read as the calculator's fields read them.
#pragma once

#include "calc/Waveform.h"

#include <QString>
#include <array>
#include <optional>

struct HarmonicsReading {
    std::optional<std::array<Harmonic, 3>> harmonics;
    QString error;
};
HarmonicsReading ReadHarmonics(const QString &text);
