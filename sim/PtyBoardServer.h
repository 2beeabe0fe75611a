// Serves a BoardModel on a pseudo-terminal from a thread of its own, so that the program opens
// the slave device just as it opens the board's serial port. Optionally paced like a 115200-baud
// 8N1 line, and with faults (lost, late, bad, split, doubled replies, garbage, hang-up) that tests
// and benchmarks switch on while it runs. POSIX only.
//
// start(), stop() and hangUp() belong to the thread that owns the server; the faults, the pacing
// switch, framesServed() and withModel() may be used from any thread at any time.
#pragma once

#include "sim/BoardModel.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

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
    // combine. The model carries out every request, whether its reply is lost or not.
    void dropNext(int count = 1);
    void delayNext(int count, int ms);
    // The reply carries status instead of 100, with a checksum that matches it.
    void badStatusNext(int count, uint8_t status = 99);
    // The reply goes out as its first 4 bytes, a pause, then the other 5.
    void splitNext(int count, int pauseMs);
    // The same 9 reply bytes go out twice.
    void duplicateNext(int count = 1);
    // Drops every nth reply from now on, counting frames from this call; 0 never.
    void dropEvery(int n);
    // Sent unasked as soon as the serving thread can, ahead of any reply still to come.
    void strayBytes(const QByteArray &bytes);
    void clearFaults();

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
        int dropEvery = 0;
        int sinceDropEvery = 0;
        QByteArray stray;
    };
    // What happens to one reply.
    struct ReplyFaults {
        bool drop = false;
        int delayMs = 0;
        int status = -1; // -1: the model's status
        int splitPauseMs = -1;
        bool duplicate = false;
    };

    bool openPty();
    void closePty();
    void wake();
    void drainWake();

    void run();
    bool readRequests();
    // Takes one received byte; true when it completes a well-formed request frame.
    bool assemble(uint8_t byte);
    bool serve(const CommandFrame &frame, Clock::time_point requestEnd);
    ReplyFaults takeFaults();
    bool sendStrayBytes();
    bool sendReply(const ReplyFrame &reply, Clock::time_point earliest, int splitPauseMs);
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

    // Owned by the serving thread.
    CommandFrame m_frame{};
    int m_frameSize = 0;
    Clock::time_point m_rxFree{}; // when the line towards the board falls idle
    Clock::time_point m_txFree{}; // when the line towards the program falls idle
};
