#include "app/LinkOperation.h"

#include "link/BoardLink.h"
#include "link/BytePort.h"

#include <QTimer>
#include <exception>
#include <utility>

LinkOperations::LinkOperations(BoardLink &link, const BytePort &port, QTimer &pollTimer, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_port(port)
    , m_pollTimer(pollTimer)
{
}

bool LinkOperations::begin()
{
    if (!m_link.beginOperation())
        return false;
    // The user's clicks are heard while the exchanges wait: nothing may start another exchange,
    // change the RAM table under a transfer, nor save one half read.
    emit busyChanged(true);
    m_pollTimer.stop();
    m_link.WaitForLink(); // a poll reply still in flight is the poll's
    return true;
}

void LinkOperations::end(End end)
{
    const bool closed = m_link.operationAborted();
    m_link.endOperation();
    emit busyChanged(false);
    if (closed) {
        // Closing set the window's state. A reply still expected must not be taken for the answer
        // to the next poll request. The user who started the exchange hears of a lost device; one
        // who closed the port knows.
        m_link.setCaptureReply(false);
        if (std::exchange(m_lostUnderOperation, false))
            emit lostUnderOperation();
        return;
    }
    if (end == End::Failed)
        emit failed();
    if (end != End::Succeeded) {
        // A reply still on its way answers no request of the next exchange.
        m_link.setCaptureReply(false);
        m_link.setLinkReady(true);
    }
    if (m_port.isOpen())
        m_pollTimer.start();
}

void LinkOperations::deviceLost()
{
    m_lostUnderOperation = m_link.operationRunning();
}

LinkOperation::LinkOperation(LinkOperations &operations)
    : m_operations(operations)
    , m_exceptions(std::uncaught_exceptions())
    , m_running(operations.begin())
{
}

LinkOperation::~LinkOperation()
{
    if (!m_running)
        return;
    if (std::uncaught_exceptions() > m_exceptions)
        m_operations.end(LinkOperations::End::Interrupted);
    else
        m_operations.end(m_succeeded ? LinkOperations::End::Succeeded : LinkOperations::End::Failed);
}
