// The user's exchanges with the board (Send, a RAM transfer, a capture, a profile's save or load),
// one at a time: LinkOperations keeps their beginning and end, the busy state between and the
// status poll's pause; a LinkOperation guard holds one from its beginning to its end, so that
// every way out of it (success, a failed exchange, the board lost, "&Close", the window closed,
// an exception) frees the link and restarts the poll.
#pragma once

#include <QObject>

class BoardLink;
class BytePort;
class QTimer;

class LinkOperations : public QObject {
    Q_OBJECT
public:
    enum class End { Succeeded, Failed, Interrupted };

    // pollTimer: the status poll's timer, stopped while an operation runs and started again after
    // it while port is open.
    LinkOperations(BoardLink &link, const BytePort &port, QTimer &pollTimer, QObject *parent = nullptr);

    // Refused (false) while another runs. Else busy from now on; the poll stops and a poll reply
    // in flight arrives first.
    bool begin();
    // No longer busy; a failure is reported and frees the link; the poll runs again while the port
    // is open. Nothing is reported when the port was closed meanwhile (unless the device was lost
    // under it), nor when an exception interrupted it (the exception's own report follows).
    void end(End end);
    // The device is gone: an operation running now reports that when it ends.
    void deviceLost();

signals:
    // An operation began (true) or ended (false): nothing may start another meanwhile, nor change
    // what a transfer reads or writes.
    void busyChanged(bool busy);
    // An exchange of the operation failed.
    void failed();
    // The device was lost under the operation, which the closing of the port ended.
    void lostUnderOperation();

private:
    BoardLink &m_link;
    const BytePort &m_port;
    QTimer &m_pollTimer;
    bool m_lostUnderOperation = false;
};

// Begins an operation when made and ends it when it goes out of scope, whichever way that
// happens: with the outcome it was given, as failed when given none, or as interrupted while an
// exception passes through.
class LinkOperation {
public:
    explicit LinkOperation(LinkOperations &operations);
    ~LinkOperation();
    LinkOperation(const LinkOperation &) = delete;
    LinkOperation &operator=(const LinkOperation &) = delete;

    // False when another operation runs: this one never began, and ends nothing.
    bool running() const { return m_running; }
    void setSucceeded(bool succeeded) { m_succeeded = succeeded; }

private:
    LinkOperations &m_operations;
    const int m_exceptions;
    const bool m_running;
    bool m_succeeded = false;
};
