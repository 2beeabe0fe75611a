/*
 * Checks that a LinkOperation, a scoped guard taken from LinkOperations, frees the BoardLink
 * however it ends. While one runs, the poll timer is stopped, a second guard is refused, and
 * busyChanged reports true then false. The data rows vary the ending and give the number of failed
 * and lostUnderOperation signals due, and whether the poll timer runs again. A last operation,
 * ended by the user, shows that nothing of the first is left over.
 */
#include "FakeClock.h"
#include "FakePort.h"
#include "Tests.h"

#include "app/LinkOperation.h"
#include "link/BoardLink.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// The ways an operation can end: success marked with setSucceeded, a request left without its
// reply, an exception leaving the guard's scope, a port closed by the user, or a lost device
// followed by the same close.
enum class Ending { Succeeded, FailedExchange, Exception, ClosedByUser, DeviceLost };

} // namespace

// Registers the local enum with the meta-type system so QTest::addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Ending)

void TestLinkOperations::everyEndingFreesTheLink_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("losses");
    QTest::addColumn<bool>("pollRuns");
    QTest::newRow("succeeded") << Ending::Succeeded << 0 << 0 << true;
    QTest::newRow("failed exchange") << Ending::FailedExchange << 1 << 0 << true;
    // The exception's own report follows; a second one would say the same twice.
    QTest::newRow("exception") << Ending::Exception << 0 << 0 << true;
    // When the port is closed, by the user or after a lost device, the poll stays stopped; only
    // the lost device is reported, and a user close reports no failure.
    QTest::newRow("closed by the user") << Ending::ClosedByUser << 0 << 0 << false;
    QTest::newRow("device lost") << Ending::DeviceLost << 0 << 1 << false;
}

void TestLinkOperations::everyEndingFreesTheLink()
{
    QFETCH(Ending, ending);
    QFETCH(int, failures);
    QFETCH(int, losses);
    QFETCH(bool, pollRuns);

    FakePort port;
    port.opened = true;
    FakeClock clock;
    BoardLink link(port, clock);
    // connectionOpened puts the link into its open state so operations can begin; the poll timer
    // is started first to show the guard stops it.
    link.connectionOpened();
    QTimer pollTimer;
    pollTimer.start(5);
    LinkOperations operations(link, port, pollTimer);
    QSignalSpy busy(&operations, &LinkOperations::busyChanged);
    QSignalSpy failed(&operations, &LinkOperations::failed);
    QSignalSpy lost(&operations, &LinkOperations::lostUnderOperation);

    // The guard lives inside the try, so the Exception row destroys it during unwinding and must
    // still release the link.
    try {
        LinkOperation operation(operations);
        QVERIFY(operation.running());
        QVERIFY(!pollTimer.isActive());
        // The temporary guard is built and destroyed while the first still runs; busy staying at
        // one shows a refused guard signals nothing either way.
        QVERIFY2(!LinkOperation(operations).running(), "a second operation while one runs");
        QCOMPARE(busy.count(), 1); // the refused one neither began nor ended anything

        // Every ending starts from this mid-exchange state, not ready and capturing a reply, which
        // the guard's end has to undo.
        link.setLinkReady(false); // a request whose reply has not come
        link.setCaptureReply(true);
        switch (ending) {
        case Ending::Succeeded:
            link.setLinkReady(true);
            link.setCaptureReply(false);
            // Only a success restores readiness itself; in the FailedExchange row, readiness must
            // come back through the guard's destruction.
            operation.setSucceeded(true);
            break;
        case Ending::FailedExchange:
            break;
        case Ending::Exception:
            throw std::runtime_error("in a handler");
        case Ending::DeviceLost:
            // Told to operations before the close, so the close that follows counts as one loss
            // rather than a user close.
            operations.deviceLost();
            [[fallthrough]];
        case Ending::ClosedByUser:
            link.abortOperation();
            port.close();
            break;
        }
    } catch (const std::runtime_error &) {
    }

    // Exactly one busy=true on start and one busy=false on end, whichever ending ran.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QVERIFY(!link.operationRunning());
    QVERIFY2(!link.CaptureReply(), "a late reply would be taken for the next request's");
    QCOMPARE(failed.count(), failures);
    QCOMPARE(lost.count(), losses);
    QCOMPARE(pollTimer.isActive(), pollRuns);
    if (pollRuns)
        QVERIFY2(link.LinkReady(), "the poll could not send again");

    // The next operation, which the user ends with "&Close", reports nothing: nothing of this
    // one is left over.
    if (!port.isOpen()) {
        // After a close, the port and link are reopened so the next guard can start.
        port.opened = true;
        link.connectionOpened();
    }
    {
        // The second operation is ended like a user close; the failure and loss counts must stay
        // where the first operation left them.
        LinkOperation next(operations);
        QVERIFY(next.running());
        link.abortOperation();
        port.close();
    }
    QCOMPARE(failed.count(), failures);
    QCOMPARE(lost.count(), losses);
}
