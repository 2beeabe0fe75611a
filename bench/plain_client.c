/* The plainest client of the board, as the yardstick of the link comparison: the device opened
 * raw (115200 8N1, no flow control), and for every exchange a blocking write of the 9-byte
 * request, then poll() and read() until its 9-byte reply is in. It reads the whole sine-wave RAM
 * through RAM_ACCESS (8193 exchanges: the reply to request n carries entry n - 1), on a board that
 * echoes the entry's index or not, and that fills checksum and address byte or not, and prints its
 * wall time and CPU time in the line bench/compare-link reads:
 *   result exchanges=8193 failed=0 wall_ns=... user_us=... sys_us=...
 *
 *   krv836-bench-plain-client DEVICE [EXCHANGES]
 */
#define _DEFAULT_SOURCE /* cfmakeraw */

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { FrameSize = 9, PayloadSize = 8, RamEntries = 8192, ReplyLimitMs = 1000 };
enum { RamAccess = 0x7F, StatusGood = 100 };

static long long nanoseconds(const struct timespec *t)
{
    return t->tv_sec * 1000000000LL + t->tv_nsec;
}

static long long microseconds(const struct timeval *t)
{
    return t->tv_sec * 1000000LL + t->tv_usec;
}

static uint8_t checksum(const uint8_t *bytes)
{
    unsigned sum = 0;
    for (int i = 0; i < PayloadSize; ++i)
        sum += bytes[i];
    return (uint8_t)sum;
}

static int openRaw(const char *device)
{
    const int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios settings;
    if (fd < 0 || tcgetattr(fd, &settings) != 0)
        return -1;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    settings.c_cflag &= ~(tcflag_t)(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return -1;
    tcflush(fd, TCIOFLUSH); /* bytes of an earlier session are no replies */
    return fd;
}

static int writeAll(int fd, const uint8_t *bytes, int size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, (size_t)size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        bytes += written;
        size -= (int)written;
    }
    return 0;
}

/* 0 when all 9 bytes came within the reply limit. */
static int readReply(int fd, uint8_t *reply)
{
    int have = 0;
    while (have < FrameSize) {
        struct pollfd waiting = {fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, ReplyLimitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        const ssize_t count = read(fd, reply + have, (size_t)(FrameSize - have));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return -1;
        have += (int)count;
    }
    return 0;
}

/* How the board fills its replies, as they show it: a first reply with checksum and address byte
 * 0 comes from a board that fills neither, and a reply carrying entry 1 with index 0 from one that
 * echoes no RAM entry index. Every reply must then be filled alike. */
struct Filling {
    int framed;     /* checksum and address byte */
    int echoesIndex;
};

/* A good reply to request n: status 100, checksum and address byte as the board fills them and,
 * after the first, the entry asked for by the request before in data bits 31..16 where the board
 * echoes it (0 where it does not). */
static int goodReply(const uint8_t *reply, int n, struct Filling *filling)
{
    const unsigned entry = (unsigned)reply[4] << 8 | reply[5];
    if (n == 0)
        filling->framed = reply[3] != 0 || reply[PayloadSize] != 0;
    if (n == 2)
        filling->echoesIndex = entry == 1;
    const int framed = filling->framed ? reply[3] == RamAccess && reply[PayloadSize] == checksum(reply)
                                       : reply[3] == 0 && reply[PayloadSize] == 0;
    return reply[2] == StatusGood && framed && (n == 0 || entry == (filling->echoesIndex ? (unsigned)(n - 1) : 0));
}

/* The yardstick of an idle program: a register read every 5 ms, as the status poll sends them,
 * sleeping in between; "idle-start", then the result line after the given seconds. */
static int pollIdle(int fd, double seconds)
{
    enum { PollPeriodNs = 5000000, Registers = 20 };
    printf("idle-start\n");
    fflush(stdout);
    struct rusage usageStart, usageEnd;
    struct timespec wallStart, wallEnd, next;
    getrusage(RUSAGE_SELF, &usageStart);
    clock_gettime(CLOCK_MONOTONIC, &wallStart);
    next = wallStart;
    const int requests = (int)(seconds * 1e9 / PollPeriodNs);
    int failed = 0;
    for (int n = 0; n < requests; ++n) {
        uint8_t request[FrameSize] = {1, 64, 0, (uint8_t)(n % Registers), 0, 0, 0, 0, 0};
        request[PayloadSize] = checksum(request);
        uint8_t reply[FrameSize];
        if (writeAll(fd, request, FrameSize) != 0 || readReply(fd, reply) != 0)
            ++failed;
        next.tv_nsec += PollPeriodNs;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    clock_gettime(CLOCK_MONOTONIC, &wallEnd);
    getrusage(RUSAGE_SELF, &usageEnd);
    printf("result exchanges=%d failed=%d wall_ns=%lld user_us=%lld sys_us=%lld\n", requests, failed,
           nanoseconds(&wallEnd) - nanoseconds(&wallStart),
           microseconds(&usageEnd.ru_utime) - microseconds(&usageStart.ru_utime),
           microseconds(&usageEnd.ru_stime) - microseconds(&usageStart.ru_stime));
    return failed == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DEVICE [EXCHANGES | --idle SECONDS]\n", argv[0]);
        return 2;
    }
    const int idle = argc > 3 && strcmp(argv[2], "--idle") == 0;
    const int exchanges = argc > 2 && !idle ? atoi(argv[2]) : RamEntries + 1;
    const int fd = openRaw(argv[1]);
    if (fd < 0) {
        fprintf(stderr, "%s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    if (idle)
        return pollIdle(fd, atof(argv[3]));

    struct rusage usageStart, usageEnd;
    struct timespec wallStart, wallEnd;
    getrusage(RUSAGE_SELF, &usageStart);
    clock_gettime(CLOCK_MONOTONIC, &wallStart);
    int failed = 0;
    struct Filling filling = {1, 1};
    for (int n = 0; n < exchanges; ++n) {
        const int entry = n < RamEntries ? n : RamEntries - 1;
        uint8_t request[FrameSize] = {1, 64, 0, RamAccess, (uint8_t)(entry >> 8), (uint8_t)entry, 0, 0, 0};
        request[PayloadSize] = checksum(request);
        uint8_t reply[FrameSize];
        if (writeAll(fd, request, FrameSize) != 0 || readReply(fd, reply) != 0) {
            failed = exchanges - n; /* the line is gone or silent: the rest fails too */
            break;
        }
        failed += !goodReply(reply, n, &filling);
    }
    clock_gettime(CLOCK_MONOTONIC, &wallEnd);
    getrusage(RUSAGE_SELF, &usageEnd);
    close(fd);

    printf("result exchanges=%d failed=%d wall_ns=%lld user_us=%lld sys_us=%lld\n", exchanges, failed,
           nanoseconds(&wallEnd) - nanoseconds(&wallStart),
           microseconds(&usageEnd.ru_utime) - microseconds(&usageStart.ru_utime),
           microseconds(&usageEnd.ru_stime) - microseconds(&usageStart.ru_stime));
    return failed == 0 ? 0 : 1;
}
