// Lets an update through at most once per interval: a transfer shows its progress as often as a
// screen can show it (about 60 times a second), not once for each of its 8193 exchanges.
#pragma once

#include <QElapsedTimer>

class DisplayRate {
public:
    static constexpr qint64 ScreenIntervalMs = 16;

    explicit DisplayRate(qint64 intervalMs = ScreenIntervalMs)
        : m_intervalMs(intervalMs)
    {
        m_clock.start();
    }

    // True for the first call and then when intervalMs have passed since the last true.
    bool due()
    {
        const qint64 now = m_clock.elapsed();
        if (m_shown && now - m_lastMs < m_intervalMs)
            return false;
        m_shown = true;
        m_lastMs = now;
        return true;
    }

private:
    qint64 m_intervalMs;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    bool m_shown = false;
};
