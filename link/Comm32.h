// The board's serial port over QSerialPort: 115200 baud, 8 data bits, no parity, 1 stop bit,
// no flow control, DTR and RTS held on while open.
#pragma once

#include "link/BytePort.h"
#include "link/PortOpenFailure.h"

class QSerialPort;

class Comm32 : public BytePort {
    Q_OBJECT
public:
    explicit Comm32(QObject *parent = nullptr);
    ~Comm32() override;

    bool open(const QString &device) override;
    bool isOpen() const override;
    void close() override;
    qint64 write(const QByteArray &data) override;
    QByteArray read(qint64 maxCount) override;
    qint64 bytesWaiting() const override;
    bool waitForOutputDrained(int timeoutMs) override;

    // The device name of the last open attempt.
    QString DeviceName;
    // Why the last open failed, or what went wrong last, in the system's words.
    QString errorString() const;
    // Why the last open failed, sorted into a reason with its fix; meaningful only after open()
    // returned false.
    PortOpenFailure lastOpenFailure() const { return m_lastOpenFailure; }

    // DTR and RTS as this port set them on opening. QSerialPort asks the driver for the modem
    // lines rather than holding them, and a pseudo-terminal has none to report.
    bool dataTerminalReady() const { return m_dataTerminalReady; }
    bool requestToSend() const { return m_requestToSend; }

private:
    void portError(int error);
    void recordOpenFailure(const QString &device);

    QSerialPort *m_port;
    PortOpenFailure m_lastOpenFailure;
    bool m_lostReported = false;
    bool m_dataTerminalReady = false;
    bool m_requestToSend = false;
};
