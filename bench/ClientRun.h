// The report of one run of a client in the link comparison (bench/compare-link): wall time and
// the CPU time of the whole process from start() to finish(), printed as the one line the runner
// reads, the same line the plain C and pyserial clients print:
//   result exchanges=8193 failed=0 wall_ns=... user_us=... sys_us=...
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

class ClientRun {
public:
    void start()
    {
        getrusage(RUSAGE_SELF, &m_usage);
        clock_gettime(CLOCK_MONOTONIC, &m_wall);
    }

    // Prints the line; the exit status for the client: 0 when every exchange succeeded.
    int finish(int exchanges, int failed) const
    {
        timespec wall{};
        clock_gettime(CLOCK_MONOTONIC, &wall);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("result exchanges=%d failed=%d wall_ns=%lld user_us=%lld sys_us=%lld\n", exchanges, failed,
                    nanoseconds(wall) - nanoseconds(m_wall),
                    microseconds(usage.ru_utime) - microseconds(m_usage.ru_utime),
                    microseconds(usage.ru_stime) - microseconds(m_usage.ru_stime));
        std::fflush(stdout);
        return failed == 0 ? 0 : 1;
    }

private:
    static long long nanoseconds(const timespec &t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }
    static long long microseconds(const timeval &t) { return t.tv_sec * 1000000LL + t.tv_usec; }

    timespec m_wall{};
    rusage m_usage{};
};
