#include "link/Comm32.h"

#include <QSerialPort>

Comm32::Comm32(QObject *parent)
    : BytePort(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { emit bytesReceived(m_port->bytesAvailable()); });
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
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
    m_port->clear(); // bytes left over from an earlier session are not replies
    return true;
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
    return m_port->write(data);
}

QByteArray Comm32::read(qint64 maxCount)
{
    return m_port->read(maxCount);
}

qint64 Comm32::bytesWaiting() const
{
    return m_port->bytesAvailable();
}

qint64 Comm32::outputQueueCount() const
{
    return m_port->bytesToWrite();
}
