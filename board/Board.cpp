/*
 * Runs the board's jobs and status poll over one link. The poll timer drives StatusPoll; begin
 * stops it, starts the job coroutine and passes finished as its end callback. finished queues end,
 * which takes the job and its stored ended callback, collects any exception, restarts the poll if
 * polling and still connected, then reports through jobFailed or ended.
 */
#include "board/Board.h"

Board::Board(BytePort &port, const MillisecondClock &clock, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_link(port, clock)
    , m_poll(m_link)
    , m_pollTimer(new QTimer(this))
{
    m_pollTimer->setObjectName(QStringLiteral("TimerActions"));
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    m_pollTimer->setInterval(PollPeriodMs);
    connect(m_pollTimer, &QTimer::timeout, &m_poll, &StatusPoll::TimerActionsTimer);
}

Board::~Board()
{
    // The job's coroutine goes with the board; the link must not resume it afterwards.
    m_link.abandon();
}

void Board::opened(bool polling)
{
    m_link.connectionOpened();
    m_polling = polling;
    // With a job running the timer stays off; end() starts it afterwards.
    if (m_polling && !m_job)
        m_pollTimer->start();
}

void Board::closing()
{
    m_polling = false;
    m_pollTimer->stop();
    m_link.connectionClosed();
}

LinkTask<> Board::deliverVoid(LinkTask<> job, std::function<void()> ended)
{
    co_await job;
    // Set only after the job returned, so a job that threw leaves m_ended empty.
    m_ended = std::move(ended);
}

void Board::begin(LinkTask<> job)
{
    m_job = std::move(job);
    m_pollTimer->stop();
    emit jobRunningChanged(true);
    m_job.start([this] { finished(); });
}

void Board::finished()
{
    // Called from inside the job's last step: it is taken apart once that step has returned.
    QMetaObject::invokeMethod(this, &Board::end, Qt::QueuedConnection);
}

void Board::end()
{
    // Moving both out empties m_job first, so handlers of the signals or ended() may start a new
    // job.
    LinkTask<> job = std::move(m_job);
    std::function<void()> ended = std::move(m_ended);
    std::exception_ptr error;
    try {
        job.result();
    } catch (...) {
        error = std::current_exception();
    }
    // closing() clears m_polling, so a job ended by closing the port does not restart the poll.
    if (m_polling && m_link.connected())
        m_pollTimer->start();
    emit jobRunningChanged(false);
    if (error)
        emit jobFailed(error);
    else if (ended)
        ended();
}
