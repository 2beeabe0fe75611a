// The program's serial port, counting the request frames it writes: how many exchanges a job
// made, seen from outside the job.
#pragma once

#include "link/Comm32.h"
#include "link/Frames.h"

#include <cstdint>

class CountingPort : public Comm32 {
public:
    qint64 write(const QByteArray &data) override
    {
        const qint64 written = Comm32::write(data);
        if (written == FrameSize)
            ++m_frames;
        return written;
    }
    uint64_t frames() const { return m_frames; }

private:
    uint64_t m_frames = 0;
};
