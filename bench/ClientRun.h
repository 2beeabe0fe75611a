// The report of one run of a client in the link comparison (bench/compare-link): wall time and
// the CPU time of the whole process from start() to stop(), printed as the one line the runner
// reads, the same line the plain C and pyserial clients print:
//   result exchanges=8193 failed=0 wall_ns=... user_us=... sys_us=...
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

class ClientRun {
public:
    // The moment the timed part ended.
    struct Stop {
        timespec wall{};
        rusage usage{};
    };

    void start()
    {
        getrusage(RUSAGE_SELF, &m_usage);
        clock_gettime(CLOCK_MONOTONIC, &m_wall);
    }

    Stop stop() const
    {
        Stop now;
        clock_gettime(CLOCK_MONOTONIC, &now.wall);
        getrusage(RUSAGE_SELF, &now.usage);
        return now;
    }

    // Prints the line for the stretch from start() to stop; the exit status for the client: 0
    // when every exchange succeeded.
    int finish(const Stop &stop, int exchanges, int failed) const
    {
        std::printf("result exchanges=%d failed=%d wall_ns=%lld user_us=%lld sys_us=%lld\n", exchanges, failed,
                    nanoseconds(stop.wall) - nanoseconds(m_wall),
                    microseconds(stop.usage.ru_utime) - microseconds(m_usage.ru_utime),
                    microseconds(stop.usage.ru_stime) - microseconds(m_usage.ru_stime));
        std::fflush(stdout);
        return failed == 0 ? 0 : 1;
    }
    // The same, the timed part ending now.
    int finish(int exchanges, int failed) const { return finish(stop(), exchanges, failed); }

private:
    static long long nanoseconds(const timespec &t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }
    static long long microseconds(const timeval &t) { return t.tv_sec * 1000000LL + t.tv_usec; }

    timespec m_wall{};
    rusage m_usage{};
};
