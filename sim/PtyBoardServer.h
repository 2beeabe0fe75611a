// Serves a BoardModel on a pseudo-terminal from a thread of its own, so that the program opens
// the slave device just as it opens the board's serial port. Optionally paced like a 115200-baud
// 8N1 line, and with faults (lost, late, bad, split, doubled replies, garbage, hang-up) that tests
// and benchmarks switch on while it runs. POSIX only.
//
// start(), stop() and hangUp() belong to the thread that owns the server; the faults, the pacing
// switch, the interval record, framesServed() and withModel() may be used from any thread at any
// time.
#pragma once

#include "sim/BoardModel.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

// The times between consecutive requests the board received over a stretch of serving: how often
// the program polls, as the board sees it.
struct RequestIntervals {
    uint64_t requests = 0; // received in the stretch
    size_t intervals = 0;  // the latest ones, which the figures below cover
    double medianMs = 0;
    double p99Ms = 0; // nearest rank
};

// Median and 99th percentile of intervals, in any order; zero for none.
RequestIntervals SummarizeIntervals(std::vector<std::chrono::nanoseconds> intervals);

class PtyBoardServer {
public:
    using Clock = std::chrono::steady_clock;

    PtyBoardServer();
    ~PtyBoardServer();
    PtyBoardServer(const PtyBoardServer &) = delete;
    PtyBoardServer &operator=(const PtyBoardServer &) = delete;

    // Opens a pseudo-terminal when none is open and serves it; false, with errorString(), when
    // the system gives none. Serving again after stop() keeps the device and forgets the bytes
    // the program sent while the board was silent.
    bool start();
    // Stops serving and waits for the thread. The device stays: the board just falls silent.
    void stop();
    // Stops serving and closes the master side: the device vanishes and every open slave hangs
    // up. devicePath() names the vanished device until start() opens a new one.
    void hangUp();

    // The slave device the program opens, for example /dev/pts/3; empty before start().
    QString devicePath() const;
    QString errorString() const;

    // When paced, every byte takes 10/115200 s on each direction of the line, and a reply is not
    // complete before its request and itself could have crossed it.
    void setPaced(bool paced);
    bool isPaced() const;

    // Faults for the next count frames received; each call replaces the earlier setting of the
    // same fault, and count 0 switches it off. A dropped reply wins over the others; the rest
    // combine. The model carries out every request, whether its reply is lost or not. A late
    // or doubled reply does not hold up the requests after it: their replies may overtake it.
    void dropNext(int count = 1);
    void delayNext(int count, int ms);
    // The reply carries status instead of 100, with a checksum that matches it.
    void badStatusNext(int count, uint8_t status = 99);
    // The reply goes out as its first 4 bytes, a pause, then the other 5.
    void splitNext(int count, int pauseMs);
    // The same 9 reply bytes go out twice, the second time delayMs after the first.
    void duplicateNext(int count = 1, int delayMs = 0);
    // A data byte of the reply is changed after its checksum was made, as noise on the line would.
    void badChecksumNext(int count = 1);
    // The reply carries another address byte, with a checksum that fits: it answers a request
    // that was not made.
    void wrongAddressNext(int count = 1);
    // Drops every nth reply from now on, counting frames from this call; 0 never.
    void dropEvery(int n);
    // Stray bytes go out just ahead of each of the next count replies.
    void strayBeforeNext(int count, const QByteArray &bytes);
    // The faults set for the next replies pass by the replies to the next count requests first:
    // faultsAfter(2) then duplicateNext(1) doubles the third reply from now.
    void faultsAfter(int count);
    // Sent unasked as soon as the serving thread can, ahead of any reply still to come.
    void strayBytes(const QByteArray &bytes);
    void clearFaults();

    // What became of one reply.
    enum class Fault { None, Drop, Late, Duplicate, Split, Stray, BadStatus, BadChecksum, WrongAddress };
    static constexpr int FaultKinds = 9;
    // From now on each reply meets one fault, chosen at random, with the given probability:
    // lost; late by more than a second; doubled after up to 20 ms; split; after stray bytes (noise
    // or the reply before, whole); bad status; bad checksum; wrong address. 0 switches this off.
    // The same seed gives the same choices for the same sequence of requests.
    void setRandomFaults(double probability, uint32_t seed = 1);
    // The kinds the random faults are chosen from, all by default (an empty list). A board that
    // fills no checksum and no address byte (BoardModel::ReplyFilling) never meets a bad checksum
    // or a wrong address: it has neither.
    void setRandomFaultKinds(std::vector<Fault> kinds);

    struct Served {
        CommandFrame request;
        Fault fault;
    };
    // Records every request served and the random fault its reply met (None for none, and for
    // the faults set by the calls above), for takeServed().
    void setRecording(bool on);
    std::vector<Served> takeServed();

    // Keeps the time between each request received and the one before it, the latest capacity of
    // them, for takeIntervals(); 0 stops and forgets them.
    void recordIntervals(size_t capacity);
    // The requests and the intervals kept since the last call (or since recording began); the
    // next stretch begins now.
    RequestIntervals takeIntervals();

    // Requests received and carried out, counted once their reply was written or dropped.
    uint64_t framesServed() const;
    // Runs use on the served model while no request is being answered.
    void withModel(const std::function<void(BoardModel &)> &use);

private:
    struct Faults {
        int drop = 0;
        int delay = 0;
        int delayMs = 0;
        int badStatus = 0;
        uint8_t status = 99;
        int split = 0;
        int splitPauseMs = 0;
        int duplicate = 0;
        int duplicateDelayMs = 0;
        int badChecksum = 0;
        int wrongAddress = 0;
        int dropEvery = 0;
        int sinceDropEvery = 0;
        QByteArray stray;
        int strayBefore = 0;
        QByteArray strayBeforeBytes;
        int passBy = 0;
    };
    // What happens to one reply.
    struct ReplyFaults {
        bool drop = false;
        int delayMs = 0;
        int status = -1; // -1: the model's status
        int splitPauseMs = -1;
        bool duplicate = false;
        int duplicateDelayMs = 0;
        bool badChecksum = false;
        bool wrongAddress = false;
        QByteArray stray;
        Fault kind = Fault::None; // the random fault, when one was chosen
    };

    bool openPty();
    void closePty();
    void wake();
    void drainWake();

    void run();
    bool readRequests();
    void noteArrival(Clock::time_point seen);
    // Takes one received byte; true when it completes a well-formed request frame.
    bool assemble(uint8_t byte);
    bool serve(const CommandFrame &frame, Clock::time_point requestEnd);
    ReplyFaults takeFaults(const CommandFrame &request, bool filled);
    void addRandomFault(ReplyFaults &faults, bool filled);
    void applyFaults(ReplyFrame &reply, const ReplyFaults &faults, bool filled) const;
    bool sendStrayBytes();
    bool sendReply(const ReplyFrame &reply, Clock::time_point earliest, int splitPauseMs);
    // A late or doubled reply goes out at due while the board goes on serving requests.
    void holdBack(const ReplyFrame &reply, Clock::time_point due);
    bool sendDueReplies();
    bool sendOnLine(const uint8_t *data, int size, Clock::time_point earliest);
    bool writeAll(const uint8_t *data, int size);
    // Waits until deadline; false when the server is stopping.
    bool waitUntil(Clock::time_point deadline);

    int m_master = -1;
    int m_slave = -1; // held open so the master never sees the program's side hang up
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_devicePath;
    QString m_error;
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_paced{false};
    std::atomic<uint64_t> m_framesServed{0};

    std::mutex m_modelMutex;
    BoardModel m_model;
    std::mutex m_faultMutex;
    Faults m_faults;
    double m_randomProbability = 0;
    std::vector<Fault> m_randomKinds;
    std::mt19937 m_random;
    bool m_recording = false;
    std::vector<Served> m_served;

    std::mutex m_intervalMutex;
    std::vector<std::chrono::nanoseconds> m_intervals; // a ring of its capacity
    size_t m_intervalNext = 0;
    size_t m_intervalsKept = 0;
    uint64_t m_requestsInStretch = 0;
    std::optional<Clock::time_point> m_lastArrival;

    // Owned by the serving thread.
    CommandFrame m_frame{};
    int m_frameSize = 0;
    ReplyFrame m_lastReply{}; // as the model made it, for a stray frame
    Clock::time_point m_rxFree{}; // when the line towards the board falls idle
    Clock::time_point m_txFree{}; // when the line towards the program falls idle
    struct HeldReply {
        Clock::time_point due;
        ReplyFrame reply;
    };
    std::vector<HeldReply> m_heldBack; // in the order they are due
};
