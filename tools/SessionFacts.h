// What a recording's header says of the session, asked when the recording starts: the port
// open now and the chip version the status poll last read. The main window answers through
// PolledSessionFacts; tests hand in answers of their own.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class BoardLink;
class StatusPoll;

class SessionFacts {
public:
    virtual ~SessionFacts() = default;
    // The port as the port list names it; empty when none is open.
    virtual QString port() const = 0;
    // "KRV836 V1.05"; empty before the poll has read it since the port was opened.
    virtual QString chipVersion() const = 0;
};

// The chip version from the poll's replies, forgotten when a port is opened; the port from the
// function given.
class PolledSessionFacts : public QObject, public SessionFacts {
public:
    PolledSessionFacts(const StatusPoll &poll, const BoardLink &link, std::function<QString()> port,
                       QObject *parent = nullptr);

    QString port() const override { return m_port(); }
    QString chipVersion() const override { return m_chipVersion; }

private:
    std::function<QString()> m_port;
    QString m_chipVersion;
};
