#include "link/Comm32.h"

#include <QDeadlineTimer>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <unistd.h>
#endif
#include <QSerialPort>
#include <QTimer>

Comm32::Comm32(QObject *parent)
    : BytePort(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { emit bytesReceived(m_port->bytesAvailable()); });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) { portError(error); });
}

void Comm32::portError(int error)
{
    // An unplugged device floods read errors rather than raising one resource error: report the
    // loss once, after the notification that raised it has returned.
    const bool lost = error == QSerialPort::ReadError || error == QSerialPort::WriteError
                      || error == QSerialPort::ResourceError;
    if (!lost || !m_port->isOpen() || m_lostReported)
        return;
    m_lostReported = true;
    QTimer::singleShot(0, this, [this] {
        if (m_port->isOpen())
            emit deviceLost();
    });
}

Comm32::~Comm32()
{
    close();
}

bool Comm32::open(const QString &device)
{
    close();
    DeviceName = device;
    m_port->setPortName(device);
    m_port->setBaudRate(QSerialPort::Baud115200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        recordOpenFailure(device);
        return false;
    }
    m_lastOpenFailure = {};
    m_lostReported = false;
    m_dataTerminalReady = true;
    m_requestToSend = true;
    m_port->setDataTerminalReady(m_dataTerminalReady);
    m_port->setRequestToSend(m_requestToSend);
    m_port->clear(); // bytes left over from an earlier session are not replies
    return true;
}

void Comm32::recordOpenFailure(const QString &device)
{
    m_lastOpenFailure.systemText = m_port->errorString();
    m_lastOpenFailure.reason = ClassifyPortOpenFailure(m_port->error(), m_lastOpenFailure.systemText);
    m_lastOpenFailure.deviceGroup
        = m_lastOpenFailure.reason == PortOpenReason::PermissionDenied ? DeviceAccessGroup(device) : QString();
}

QString Comm32::errorString() const
{
    return m_port->errorString();
}

bool Comm32::isOpen() const
{
    return m_port->isOpen();
}

void Comm32::close()
{
    if (m_port->isOpen())
        m_port->close();
}

qint64 Comm32::write(const QByteArray &data)
{
    qint64 written = 0;
#if defined(Q_OS_UNIX)
    // Nothing queued: straight to the driver. Through Qt, every frame would switch its write
    // watcher on and off again, two more passes of the event loop for a frame that leaves at once.
    if (m_port->bytesToWrite() == 0) {
        while (written < data.size()) {
            const ssize_t count = ::write(int(m_port->handle()), data.constData() + written, size_t(data.size() - written));
            if (count > 0) {
                written += count;
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                portError(QSerialPort::WriteError);
                return -1;
            } else {
                break; // the driver is full: Qt queues the rest
            }
        }
        if (written == data.size())
            return written;
    }
#endif
    const qint64 queued = m_port->write(data.constData() + written, data.size() - written);
    m_port->flush();
    return queued < 0 ? -1 : written + queued;
}

QByteArray Comm32::read(qint64 maxCount)
{
    return m_port->read(maxCount);
}

qint64 Comm32::bytesWaiting() const
{
    return m_port->bytesAvailable();
}

bool Comm32::waitForOutputDrained(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    m_port->flush();
    // Sleeps in the system until the driver takes more bytes; never spins.
    while (m_port->bytesToWrite() > 0 && !deadline.hasExpired())
        if (!m_port->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    return m_port->bytesToWrite() == 0;
}
