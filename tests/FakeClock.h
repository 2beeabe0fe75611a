// A millisecond clock that moves only when a test says so.
#pragma once

#include "link/MillisecondClock.h"

class FakeClock : public MillisecondClock {
public:
    uint32_t t = 0;
    // Added on every reading, for loops that must see time pass.
    uint32_t stepPerRead = 0;
    uint32_t now() const override
    {
        const uint32_t value = t;
        const_cast<FakeClock *>(this)->t += stepPerRead;
        return value;
    }
};
