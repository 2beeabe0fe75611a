/*
 * Serves a BoardModel over a pseudo-terminal from one worker thread. run() polls the master side
 * and a wake pipe. readRequests() passes each byte to assemble(), which finds frames again by
 * header and checksum. serve() asks the model for a reply under m_modelMutex, then shapes it with
 * faults taken under m_faultMutex: sent at once, split, held back in m_heldBack, repeated,
 * preceded by stray bytes, or not sent at all. With pacing on, m_rxFree and m_txFree keep the time
 * at which a 115200-baud 8N1 line would be free in each direction. Other threads set faults, add
 * stray bytes and read interval statistics, and the wake pipe stops the thread's waits for them;
 * start() launches the thread and stop() joins it.
 */
#include "sim/PtyBoardServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

namespace {

// A split reply writes this many bytes first and the rest after the pause.
constexpr int SplitFirstPart = 4;
constexpr int64_t BitsPerByte = 10; // 8N1: start bit, 8 data bits, stop bit
constexpr int64_t BaudRate = 115200;

// The time count bytes take on the line, rounded up so pacing never runs fast.
std::chrono::nanoseconds lineTime(int count)
{
    // One byte: (1 * 10 * 1000000000 + 115199) / 115200 = 86806 ns, where the exact time is
    // 86805.6 ns.
    return std::chrono::nanoseconds((count * BitsPerByte * 1000000000 + BaudRate - 1) / BaudRate);
}

uint32_t tickMs()
{
    // Truncated to 32 bits, so the tick wraps every 2^32 ms; BoardModel takes time as such a
    // wrapping tick.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        PtyBoardServer::Clock::now().time_since_epoch())
                        .count());
}

bool setFlags(int fd)
{
    // Close-on-exec and non-blocking, so the read and write loops end on EAGAIN instead of
    // hanging.
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    // Resetting to -1 makes a second close, such as hangUp() followed by the destructor, do
    // nothing.
    fd = -1;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// Takes the vector by value because it sorts it. The median of 4 sorted values averages entries 1
// and 2. The p99 index is (n * 99 + 99) / 100 - 1: 0 for n = 1, 98 for n = 100, 197 for n = 200.
RequestIntervals SummarizeIntervals(std::vector<std::chrono::nanoseconds> intervals)
{
    RequestIntervals result;
    result.intervals = intervals.size();
    if (intervals.empty())
        return result;
    std::sort(intervals.begin(), intervals.end());
    const auto ms = [](std::chrono::nanoseconds t) { return std::chrono::duration<double, std::milli>(t).count(); };
    const size_t n = intervals.size();
    result.medianMs = n % 2 ? ms(intervals[n / 2]) : (ms(intervals[n / 2 - 1]) + ms(intervals[n / 2])) / 2;
    result.p99Ms = ms(intervals[(n * 99 + 99) / 100 - 1]);
    return result;
}

PtyBoardServer::PtyBoardServer()
{
    // Lives as long as the server, so that a fault set from another thread never wakes a
    // descriptor that was closed and reused meanwhile.
    int wakePipe[2];
    // If this fails, m_error keeps the reason, and start() refuses while m_wakeRead is not a
    // descriptor.
    if (pipe(wakePipe) == 0) {
        m_wakeRead = wakePipe[0];
        m_wakeWrite = wakePipe[1];
        setFlags(m_wakeRead);
        setFlags(m_wakeWrite);
    } else {
        m_error = systemError("pipe");
    }
}

PtyBoardServer::~PtyBoardServer()
{
    // The thread must be joined before the descriptors it polls are closed.
    hangUp();
    closeFd(m_wakeRead);
    closeFd(m_wakeWrite);
}

bool PtyBoardServer::start()
{
    // Calling start() again while running does nothing. The pty stays open across stop(), so the
    // device path stays valid; only hangUp() closes it, and the next start() then opens a new
    // device.
    if (m_thread.joinable())
        return true;
    if (m_wakeRead < 0 || (m_master < 0 && !openPty()))
        return false;
    // A board that was switched off has not heard what the program sent meanwhile.
    tcflush(m_master, TCIFLUSH);
    // A partial frame, held-back replies and the line clocks from before a stop are all discarded,
    // so a restarted board begins from a clean state.
    m_frameSize = 0;
    m_heldBack.clear();
    m_rxFree = m_txFree = Clock::time_point();
    m_stopRequested = false;
    m_thread = std::thread(&PtyBoardServer::run, this);
    return true;
}

void PtyBoardServer::stop()
{
    if (!m_thread.joinable())
        return;
    // The flag is set before the wake, so the thread sees it when it leaves ppoll(), poll() or
    // waitUntil().
    m_stopRequested = true;
    wake();
    m_thread.join();
}

void PtyBoardServer::hangUp()
{
    // Acts like switching the board off: the pty is closed, so the program on the other side loses
    // its device.
    stop();
    closePty();
}

QString PtyBoardServer::devicePath() const
{
    return m_devicePath;
}

QString PtyBoardServer::errorString() const
{
    return m_error;
}

void PtyBoardServer::setPaced(bool paced)
{
    m_paced = paced;
}

bool PtyBoardServer::isPaced() const
{
    return m_paced;
}

void PtyBoardServer::dropNext(int count)
{
    // Each counted fault setter replaces its pending count rather than adding to it. takeFaults()
    // spends one per served reply, so the fault hits the next count replies once the faultsAfter()
    // ones have passed.
    const std::lock_guard lock(m_faultMutex);
    m_faults.drop = count;
}

void PtyBoardServer::delayNext(int count, int ms)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.delay = count;
    m_faults.delayMs = ms;
}

void PtyBoardServer::badStatusNext(int count, uint8_t status)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.badStatus = count;
    m_faults.status = status;
}

void PtyBoardServer::splitNext(int count, int pauseMs)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.split = count;
    m_faults.splitPauseMs = pauseMs;
}

void PtyBoardServer::duplicateNext(int count, int delayMs)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.duplicate = count;
    m_faults.duplicateDelayMs = delayMs;
}

void PtyBoardServer::badChecksumNext(int count)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.badChecksum = count;
}

void PtyBoardServer::wrongAddressNext(int count)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.wrongAddress = count;
}

void PtyBoardServer::setRandomFaults(double probability, uint32_t seed)
{
    const std::lock_guard lock(m_faultMutex);
    m_randomProbability = probability;
    // Seeding here makes a run with the same seed and the same requests pick the same faults.
    m_random.seed(seed);
}

void PtyBoardServer::setRandomFaultKinds(std::vector<Fault> kinds)
{
    const std::lock_guard lock(m_faultMutex);
    // An empty list means any kind may be picked.
    m_randomKinds = std::move(kinds);
}

void PtyBoardServer::setRecording(bool on)
{
    const std::lock_guard lock(m_faultMutex);
    // While on, each served request is recorded with the random fault kind it got; requests let
    // through by faultsAfter() are recorded too.
    m_recording = on;
}

std::vector<PtyBoardServer::Served> PtyBoardServer::takeServed()
{
    const std::lock_guard lock(m_faultMutex);
    return std::exchange(m_served, {});
}

void PtyBoardServer::dropEvery(int n)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.dropEvery = n;
    // The count restarts here. With n = 3, the 3rd, 6th and 9th counted replies after this call
    // are dropped; replies passed by faultsAfter() do not count.
    m_faults.sinceDropEvery = 0;
}

void PtyBoardServer::strayBeforeNext(int count, const QByteArray &bytes)
{
    const std::lock_guard lock(m_faultMutex);
    m_faults.strayBefore = count;
    m_faults.strayBeforeBytes = bytes;
}

void PtyBoardServer::faultsAfter(int count)
{
    const std::lock_guard lock(m_faultMutex);
    // The next count replies pass untouched, and both counted and random faults wait until they
    // have gone by.
    m_faults.passBy = count;
}

void PtyBoardServer::strayBytes(const QByteArray &bytes)
{
    {
        const std::lock_guard lock(m_faultMutex);
        // Added to any stray bytes not yet sent; the serving loop writes them unasked, at its next
        // turn.
        m_faults.stray += bytes;
    }
    // Without the wake, the bytes would wait until the next request arrived.
    wake();
}

void PtyBoardServer::clearFaults()
{
    const std::lock_guard lock(m_faultMutex);
    // Also clears dropEvery, queued stray bytes and passBy. The random kinds, the seed, recording
    // and held-back replies stay as they are.
    m_faults = Faults();
    m_randomProbability = 0;
}

void PtyBoardServer::recordIntervals(size_t capacity)
{
    const std::lock_guard lock(m_intervalMutex);
    // Capacity 0 turns recording off, since noteArrival() returns on an empty buffer.
    m_intervals.assign(capacity, {});
    m_intervalNext = m_intervalsKept = 0;
    m_requestsInStretch = 0;
    m_lastArrival.reset();
}

RequestIntervals PtyBoardServer::takeIntervals()
{
    std::vector<std::chrono::nanoseconds> kept;
    uint64_t requests = 0;
    {
        const std::lock_guard lock(m_intervalMutex);
        // Only a copy is taken under the lock, and the sorting happens outside it, so the serving
        // thread is not held up. Ring order does not matter because the values are sorted.
        // m_lastArrival is kept, so the next stretch's first interval counts from the last request
        // of this one.
        kept.assign(m_intervals.begin(), m_intervals.begin() + std::ptrdiff_t(m_intervalsKept));
        requests = std::exchange(m_requestsInStretch, 0);
        m_intervalNext = m_intervalsKept = 0;
    }
    RequestIntervals result = SummarizeIntervals(std::move(kept));
    result.requests = requests;
    return result;
}

void PtyBoardServer::noteArrival(Clock::time_point seen)
{
    const std::lock_guard lock(m_intervalMutex);
    if (m_intervals.empty())
        return;
    ++m_requestsInStretch;
    if (m_lastArrival) {
        // Once the ring is full, the oldest interval is overwritten and m_intervalsKept stays at
        // capacity. The first arrival only sets m_lastArrival.
        m_intervals[m_intervalNext] = seen - *m_lastArrival;
        m_intervalNext = (m_intervalNext + 1) % m_intervals.size();
        m_intervalsKept = std::min(m_intervalsKept + 1, m_intervals.size());
    }
    m_lastArrival = seen;
}

uint64_t PtyBoardServer::framesServed() const
{
    // Dropped replies count too, because serve() counts each request.
    return m_framesServed;
}

void PtyBoardServer::withModel(const std::function<void(BoardModel &)> &use)
{
    // The serving thread cannot answer a request while use runs.
    const std::lock_guard lock(m_modelMutex);
    use(m_model);
}

bool PtyBoardServer::openPty()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        m_error = systemError("posix_openpt");
        return false;
    }
    const char *name = nullptr;
    // A failure in unlockpt() or ptsname() is also reported under "grantpt".
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || !(name = ptsname(m_master))) {
        m_error = systemError("grantpt");
        closePty();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(name);
    // The server keeps its own slave descriptor open, so the program closing and reopening the
    // device does not hang up the master side, which would end run().
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_slave < 0 || tcgetattr(m_slave, &settings) != 0) {
        m_error = systemError("open slave");
        closePty();
        return false;
    }
    // Raw, so that the line discipline neither echoes requests back nor changes any byte.
    cfmakeraw(&settings);
    // On a pseudo-terminal the speed is nominal; pacing is done by sendOnLine().
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(m_slave, TCSANOW, &settings) != 0 || !setFlags(m_master)) {
        m_error = systemError("set up pseudo-terminal");
        closePty();
        return false;
    }
    m_error.clear();
    return true;
}

void PtyBoardServer::closePty()
{
    closeFd(m_master);
    closeFd(m_slave);
}

void PtyBoardServer::wake()
{
    const char byte = 0;
    // A full pipe wakes the thread just as well, so the result does not matter.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void PtyBoardServer::drainWake()
{
    // Reads until the non-blocking pipe is empty, so one wake leaves no bytes behind that would
    // keep poll() returning.
    char bytes[64];
    while (::read(m_wakeRead, bytes, sizeof bytes) > 0) {
    }
}

void PtyBoardServer::run()
{
#if defined(__linux__)
    // Paced replies sleep until their moment on the line; Linux lets such a sleep run up to
    // 50 µs long by default, which would add to every exchange.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    // Each turn first sends queued stray bytes and held-back replies that are due, then waits. Any
    // failure ends the thread without setting m_error.
    while (!m_stopRequested) {
        if (!sendStrayBytes() || !sendDueReplies())
            return;
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        timespec timeout{};
        timespec *wait = nullptr; // nothing held back: sleep until a request comes
        // The wait ends no later than the earliest held-back reply is due; a due time already past
        // gives a zero timeout.
        if (!m_heldBack.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::max(m_heldBack.front().due - Clock::now(), Clock::duration::zero()));
            timeout = {time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
            wait = &timeout;
        }
        if (ppoll(fds, 2, wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            drainWake();
        // POLLIN is checked before the error bits, so data still waiting is read even if the line
        // was hung up.
        if (fds[0].revents & POLLIN) {
            if (!readRequests())
                return;
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return;
        }
    }
}

bool PtyBoardServer::readRequests()
{
    uint8_t bytes[512];
    for (;;) {
        // Reads until the pipe is empty (EAGAIN), because ppoll() will not report bytes that were
        // already there again.
        const ssize_t count = ::read(m_master, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (count == 0)
            return false;
        // Paced, the bytes cross the line one after the other from the moment they are seen, and
        // a request is in when its last byte is. Unpaced they are all in at once; the line's
        // clock must not run ahead meanwhile, or switching pacing on would stall the board.
        const Clock::time_point seen = Clock::now();
        const bool paced = m_paced;
        if (paced)
            m_rxFree = std::max(m_rxFree, seen);
        for (ssize_t i = 0; i < count; ++i) {
            if (paced)
                m_rxFree += lineTime(1);
            if (!assemble(bytes[i]))
                continue;
            // Arrival statistics use the time of the read, not the paced time, so requests read
            // together record intervals of 0.
            noteArrival(seen);
            if (!serve(m_frame, paced ? m_rxFree : seen))
                return false;
        }
    }
}

bool PtyBoardServer::assemble(uint8_t byte)
{
    // On entry m_frameSize is below FrameSize, because a full frame resets it to 0, so this write
    // stays inside m_frame.
    m_frame[m_frameSize++] = byte;
    // Drop leading bytes until what is left can still be the start of a request, so that the
    // stream finds its frames again after garbage or a lost byte.
    const auto canStartRequest = [this] {
        if (m_frameSize > 0 && m_frame[0] != FrameByte0)
            return false;
        if (m_frameSize > 1 && m_frame[1] != FrameByte1)
            return false;
        if (m_frameSize > 2 && m_frame[2] != FrameByte2)
            return false;
        return m_frameSize < FrameSize || Checksum(m_frame.data(), PayloadSize) == m_frame[PayloadSize];
    };
    // A full frame with a wrong checksum loses only its first byte, and the rest is checked again.
    // The loop ends at the latest when the buffer is empty, which can always start a request.
    while (!canStartRequest()) {
        std::copy(m_frame.begin() + 1, m_frame.begin() + m_frameSize, m_frame.begin());
        --m_frameSize;
    }
    if (m_frameSize < FrameSize)
        return false;
    m_frameSize = 0;
    return true;
}

bool PtyBoardServer::serve(const CommandFrame &frame, Clock::time_point requestEnd)
{
    ReplyFrame reply;
    bool filled = true;
    {
        const std::lock_guard lock(m_modelMutex);
        // The model is locked only while it answers, not while faults are applied or replies wait
        // on the line.
        reply = m_model.answer(frame, tickMs());
        filled = m_model.replyFilling().checksumAndAddress;
    }
    const ReplyFaults faults = takeFaults(frame, filled);
    // Kept before applyFaults(). A Stray fault picked in takeFaults() above therefore repeats the
    // previous request's reply.
    m_lastReply = reply; // the stray frame of the next reply's fault
    if (!faults.drop) {
        applyFaults(reply, faults, filled);
        // Paced, a reply cannot begin before the request's last byte has crossed the line.
        const Clock::time_point earliest = m_paced ? requestEnd : Clock::now();
        if (!faults.stray.isEmpty()
            && !sendOnLine(reinterpret_cast<const uint8_t *>(faults.stray.constData()), int(faults.stray.size()),
                           earliest))
            return false;
        // A delayed reply is sent later by run(), and serving goes on meanwhile, so later replies
        // can overtake it.
        if (faults.delayMs > 0)
            holdBack(reply, earliest + std::chrono::milliseconds(faults.delayMs));
        else if (!sendReply(reply, earliest, faults.splitPauseMs))
            return false;
        // A duplicate with no delay is written now, even when the original is being held back.
        if (faults.duplicate && faults.duplicateDelayMs > 0)
            holdBack(reply, Clock::now() + std::chrono::milliseconds(faults.duplicateDelayMs));
        else if (faults.duplicate && !sendReply(reply, Clock::now(), faults.splitPauseMs))
            return false;
    }
    ++m_framesServed;
    return true;
}

void PtyBoardServer::applyFaults(ReplyFrame &reply, const ReplyFaults &faults, bool filled) const
{
    // Status and address are changed before the checksum is recomputed, so these faults still
    // arrive in frames with a valid checksum.
    if (faults.status >= 0)
        reply[ReplyStatusIndex] = uint8_t(faults.status);
    if (faults.wrongAddress)
        reply[ReplyAddressIndex] ^= 0x55;
    if (filled)
        reply[PayloadSize] = Checksum(reply.data(), PayloadSize);
    // This flips bit 4 of one data byte after the checksum, so the checksum no longer matches the
    // data.
    if (faults.badChecksum)
        reply[ReplyDataIndex + 2] ^= 0x10;
}

PtyBoardServer::ReplyFaults PtyBoardServer::takeFaults(const CommandFrame &request, bool filled)
{
    const std::lock_guard lock(m_faultMutex);
    Faults &f = m_faults;
    ReplyFaults result;
    if (f.passBy > 0) {
        --f.passBy;
        if (m_recording)
            m_served.push_back({request, result.kind});
        return result;
    }
    // Counted faults and dropEvery combine: each non-zero counter gives its fault to this reply,
    // and a random fault may be added on top.
    result.drop = f.drop > 0;
    if (f.dropEvery > 0 && ++f.sinceDropEvery >= f.dropEvery) {
        f.sinceDropEvery = 0;
        result.drop = true;
    }
    if (f.delay > 0)
        result.delayMs = f.delayMs;
    if (f.badStatus > 0)
        result.status = f.status;
    if (f.split > 0)
        result.splitPauseMs = f.splitPauseMs;
    result.duplicate = f.duplicate > 0;
    result.duplicateDelayMs = f.duplicateDelayMs;
    result.badChecksum = f.badChecksum > 0;
    result.wrongAddress = f.wrongAddress > 0;
    if (f.strayBefore > 0)
        result.stray = f.strayBeforeBytes;
    for (int *count : {&f.drop, &f.delay, &f.badStatus, &f.split, &f.duplicate, &f.badChecksum, &f.wrongAddress,
                       &f.strayBefore})
        *count = std::max(0, *count - 1);
    if (m_randomProbability > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < m_randomProbability)
        addRandomFault(result, filled);
    if (m_recording)
        m_served.push_back({request, result.kind});
    return result;
}

void PtyBoardServer::addRandomFault(ReplyFaults &faults, bool filled)
{
    const auto pick = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); };
    std::vector<Fault> kinds;
    // Candidates run from Fault::Drop up to FaultKinds - 1, limited to m_randomKinds when that
    // list is set.
    for (int kind = int(Fault::Drop); kind < FaultKinds; ++kind)
        if (m_randomKinds.empty() || std::find(m_randomKinds.begin(), m_randomKinds.end(), Fault(kind)) != m_randomKinds.end())
            kinds.push_back(Fault(kind));
    // A board that fills no checksum and no address byte cannot have a changed data bit or a
    // wrong address told from a good reply: those faults are not made for it.
    if (!filled)
        std::erase_if(kinds, [](Fault kind) { return kind == Fault::BadChecksum || kind == Fault::WrongAddress; });
    if (kinds.empty())
        return;
    // The chosen kind is stored in faults.kind, which is what recording keeps.
    faults.kind = kinds[size_t(pick(0, int(kinds.size()) - 1))];
    switch (faults.kind) {
    case Fault::Drop:
        faults.drop = true;
        break;
    case Fault::Late:
        // The reply is held back between 1010 and 1300 ms, both ends included.
        faults.delayMs = pick(1010, 1300);
        break;
    case Fault::Duplicate:
        faults.duplicate = true;
        faults.duplicateDelayMs = pick(0, 20);
        break;
    case Fault::Split:
        faults.splitPauseMs = pick(0, 5);
        break;
    case Fault::Stray:
        // Noise, or a whole earlier reply sent again unasked.
        if (pick(0, 1) == 0)
            faults.stray = QByteArray(reinterpret_cast<const char *>(m_lastReply.data()), FrameSize);
        else
            for (int i = pick(1, 12); i > 0; --i)
                faults.stray += char(pick(0, 255));
        break;
    case Fault::BadStatus:
        faults.status = pick(0, 99);
        break;
    case Fault::BadChecksum:
        faults.badChecksum = true;
        break;
    case Fault::WrongAddress:
        faults.wrongAddress = true;
        break;
    case Fault::None:
        break;
    }
}

bool PtyBoardServer::sendStrayBytes()
{
    QByteArray stray;
    {
        const std::lock_guard lock(m_faultMutex);
        // The bytes are swapped out under the lock and written outside it, so the fault setters
        // are not blocked while pacing waits.
        stray.swap(m_faults.stray);
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(stray.constData());
    return stray.isEmpty() || sendOnLine(bytes, int(stray.size()), Clock::now());
}

void PtyBoardServer::holdBack(const ReplyFrame &reply, Clock::time_point due)
{
    // upper_bound keeps replies with the same due time in the order they were held back.
    const auto later = std::upper_bound(m_heldBack.begin(), m_heldBack.end(), due,
                                        [](Clock::time_point t, const HeldReply &held) { return t < held.due; });
    m_heldBack.insert(later, {due, reply});
}

bool PtyBoardServer::sendDueReplies()
{
    while (!m_heldBack.empty() && m_heldBack.front().due <= Clock::now()) {
        const HeldReply held = m_heldBack.front();
        m_heldBack.erase(m_heldBack.begin());
        // The due time is passed as earliest, so when paced the held-back reply still takes its
        // own time on the line.
        if (!sendOnLine(held.reply.data(), FrameSize, held.due))
            return false;
    }
    return true;
}

bool PtyBoardServer::sendReply(const ReplyFrame &reply, Clock::time_point earliest, int splitPauseMs)
{
    // Queued stray bytes go out first, so they never land inside a reply. A negative pause means
    // no split; a pause of 0 still writes the reply in two parts.
    if (splitPauseMs < 0)
        return sendStrayBytes() && sendOnLine(reply.data(), FrameSize, earliest);
    return sendStrayBytes() && sendOnLine(reply.data(), SplitFirstPart, earliest)
           && sendOnLine(reply.data() + SplitFirstPart, FrameSize - SplitFirstPart,
                         Clock::now() + std::chrono::milliseconds(splitPauseMs));
}

bool PtyBoardServer::sendOnLine(const uint8_t *data, int size, Clock::time_point earliest)
{
    if (m_paced) {
        // The last byte cannot leave before all of them have crossed the line.
        m_txFree = std::max(earliest, m_txFree) + lineTime(size);
        earliest = m_txFree;
    }
    return waitUntil(earliest) && writeAll(data, size);
}

bool PtyBoardServer::writeAll(const uint8_t *data, int size)
{
    while (size > 0) {
        // When the program is not reading, the non-blocking write fills the buffer and fails with
        // EAGAIN; the loop then waits for POLLOUT below.
        const ssize_t written = ::write(m_master, data, size_t(size));
        if (written > 0) {
            data += written;
            size -= int(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The program is not reading: wait until it does or the server stops.
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents)
            drainWake();
        // Returning false here ends run(), so stop() never waits on a reader that has gone away.
        if (m_stopRequested)
            return false;
    }
    return true;
}

bool PtyBoardServer::waitUntil(Clock::time_point deadline)
{
    for (;;) {
        // This is checked after every wake, so stop() ends a long paced or delayed wait early and
        // the send is abandoned.
        if (m_stopRequested)
            return false;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
        // Wakes early only for stop() or stray bytes; stray bytes wait for the serving loop.
        pollfd fd{m_wakeRead, POLLIN, 0};
        if (ppoll(&fd, 1, &timeout, nullptr) > 0)
            drainWake();
    }
}
