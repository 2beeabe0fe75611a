// A millisecond tick counter, unsigned 32 bits and wrapping, as the link's time limits use it.
// Injected, so tests can set the time to the millisecond.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <cstdlib>

class MillisecondClock {
public:
    virtual ~MillisecondClock() = default;
    virtual uint32_t now() const = 0;
};

// Milliseconds since the clock was made, from the system's monotonic clock.
class SteadyMillisecondClock : public MillisecondClock {
public:
    SteadyMillisecondClock() { m_timer.start(); }
    uint32_t now() const override { return uint32_t(m_timer.elapsed()); }

private:
    QElapsedTimer m_timer;
};

// Time between two tick counts, taken as the absolute signed 32-bit difference so that a
// counter that wrapped in between still gives a small result.
inline uint32_t ElapsedMs(uint32_t now, uint32_t then)
{
    const auto difference = int32_t(now - then);
    return difference < 0 ? uint32_t(-int64_t(difference)) : uint32_t(difference);
}
