/*
 * Waits one event-loop pass, which any event or the timeout ends, for the received byte count to
 * grow.
 */
#include "link/BytePort.h"

#include <QCoreApplication>
#include <QTimer>

bool BytePort::waitForBytes(int timeoutMs)
{
    const qint64 before = bytesWaiting();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return bytesWaiting() > before;
}
