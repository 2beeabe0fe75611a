// The colours of the small LED indicators, without any painting, so that status decoders can
// choose an indicator's colour without the widget library.
#pragma once

#include <cstdint>

// Each colour has a dark variant that the pages use for "off".
enum TLedLittleColor : uint8_t {
    lcBlack,
    lcDarkGray,
    lcRed,
    lcDarkRed,
    lcGreen,
    lcDarkGreen,
    lcYellow,
    lcDarkYellow,
    lcBlue,
    lcDarkBlue,
    lcPurple,
    lcDarkPurple,
    lcCyan,
    lcDarkCyan
};
