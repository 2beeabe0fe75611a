// The board as the program talks to it, for the window and krv836ctl alike: the link over the
// port, the status poll, and the job now running. A job (a Send, a batch of reads, a capture, a
// RAM transfer, a profile) is a coroutine on the link (LinkTask); it starts through the board and
// ends through it on every path, and a second one is refused while it runs. The poll pauses for
// a job: a poll request in flight is answered first, and the poll goes on after the job.
//
// Jobs are driven by the port's and the clock's events, never by a wait of their own, so a dialog
// shown meanwhile holds nothing up. One thread carries it all: nothing is shared between threads,
// the link's state is touched only between events, and the tests drive it with a fake port and
// clock to the millisecond.
#pragma once

#include "link/BoardLink.h"
#include "link/LinkTask.h"
#include "registers/StatusPoll.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>

class Board : public QObject {
    Q_OBJECT
public:
    static constexpr int PollPeriodMs = 5;

    Board(BytePort &port, const MillisecondClock &clock, QObject *parent = nullptr);
    ~Board() override;

    BytePort &port() { return m_port; }
    BoardLink &link() { return m_link; }
    StatusPoll &poll() { return m_poll; }
    // The poll's timer (the window's TimerActions): runs while the port is open and no job runs.
    QTimer &pollTimer() { return *m_pollTimer; }

    // The port has just been opened: the link learns the board anew, and the poll runs when asked.
    void opened(bool polling);
    // The port is about to close: the job running ends (its exchange as Aborted), the poll stops.
    void closing();
    bool isOpen() const { return m_link.connected(); }

    bool jobRunning() const { return bool(m_job); }

    // Starts job unless one runs (false then: job never starts). When it is over, ended(result)
    // runs from the event loop, once the poll goes on again; a job that threw reports through
    // jobFailed instead.
    template <typename T>
    bool start(LinkTask<T> job, std::function<void(T)> ended = {})
    {
        if (m_job)
            return false;
        begin(deliver(std::move(job), std::move(ended)));
        return true;
    }
    bool start(LinkTask<> job, std::function<void()> ended = {})
    {
        if (m_job)
            return false;
        begin(deliverVoid(std::move(job), std::move(ended)));
        return true;
    }

    // krv836ctl's way: runs job to its end with the event loop running meanwhile, and returns its
    // result or throws what it threw. Nothing else runs there that could wait on it.
    template <typename T>
    T run(LinkTask<T> job)
    {
        std::optional<T> result;
        std::exception_ptr error;
        QEventLoop loop;
        if (!start(keep(std::move(job), result, error), std::function<void()>([&loop] { loop.quit(); })))
            throw std::logic_error("a job is running already");
        if (m_job)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }

signals:
    // A job began (true) or ended (false).
    void jobRunningChanged(bool running);
    // A job ended by an exception; the window reports it as it reports a handler's.
    void jobFailed(std::exception_ptr error);

private:
    void begin(LinkTask<> job);
    void finished();
    void end();

    template <typename T>
    LinkTask<> deliver(LinkTask<T> job, std::function<void(T)> ended)
    {
        T result = co_await job;
        m_ended = [ended = std::move(ended), result = std::move(result)]() mutable {
            if (ended)
                ended(std::move(result));
        };
    }
    LinkTask<> deliverVoid(LinkTask<> job, std::function<void()> ended);
    template <typename T>
    static LinkTask<> keep(LinkTask<T> job, std::optional<T> &result, std::exception_ptr &error)
    {
        try {
            result.emplace(co_await job);
        } catch (...) {
            error = std::current_exception();
        }
    }

    BytePort &m_port;
    BoardLink m_link;
    StatusPoll m_poll;
    QTimer *m_pollTimer; // a child, so that it is found by its name
    bool m_polling = false;
    LinkTask<> m_job;
    std::function<void()> m_ended;
};
