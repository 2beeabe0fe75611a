/*
 * Checks that Board runs one job at a time against a FakeBoard. The poll timer stops while a job
 * runs, a second job is refused, and each of four endings leaves the board free with the link
 * ready again. Rig builds the fake, builds the board from the fake's port and clock, opens the
 * board, and steps the fake until the job has ended. job is a coroutine that writes one register,
 * throws, or closes the board first, as its row asks.
 */
#include "FakeBoard.h"
#include "Tests.h"

#include "board/Board.h"
#include "registers/RegisterMap.h"
#include "registers/RegisterWrites.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

enum class Ending { Succeeded, FailedExchange, Exception, Closed };

// The board object on a fake board, opened, the poll running.
struct Rig {
    FakeBoard fake;
    // Declared after fake, so fake's port and clock already exist when board is built from them.
    Board board{fake.port, fake.clock};

    Rig()
    {
        fake.link = &board.link();
        board.opened(true);
    }
    // Steps until the job has ended and its end was delivered.
    void untilFree()
    {
        // The step bound makes a job that never ends fail the checks below instead of hanging the
        // test.
        for (int ms = 0; board.jobRunning() && ms < 100000; ++ms)
            fake.step();
        QCoreApplication::processEvents();
    }
};

LinkTask<bool> job(BoardLink &link, Ending ending, Board &board)
{
    // Throws before any request has been sent.
    if (ending == Ending::Exception)
        throw std::runtime_error("in a job");
    // Closes the port under the running job, before its write goes out.
    if (ending == Ending::Closed)
        board.closing();
    const CarriedOut result = co_await WriteRegister(link, RegisterAt(Reg::V_MAX), 5);
    co_return result.done();
}

} // namespace

Q_DECLARE_METATYPE(Ending)

void TestBoard::everyEndingFreesTheBoard_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("succeeded"); // what the job's end hears; none when it threw
    QTest::addColumn<bool>("pollRuns");
    QTest::newRow("succeeded") << Ending::Succeeded << true << true;
    QTest::newRow("failed exchange") << Ending::FailedExchange << false << true;
    QTest::newRow("exception") << Ending::Exception << false << true;
    QTest::newRow("port closed under it") << Ending::Closed << false << false;
}

void TestBoard::everyEndingFreesTheBoard()
{
    QFETCH(Ending, ending);
    QFETCH(bool, succeeded);
    QFETCH(bool, pollRuns);
    Rig rig;
    // Each of the first ten requests gets a fault, so the write's exchange fails.
    if (ending == Ending::FailedExchange)
        for (int request = 0; request < 10; ++request)
            rig.fake.faults[request] = "R";
    QSignalSpy running(&rig.board, &Board::jobRunningChanged);
    QSignalSpy failed(&rig.board, &Board::jobFailed);
    QList<bool> ended;
    QVERIFY(rig.board.start(job(rig.board.link(), ending, rig.board),
                            std::function<void(bool)>([&](bool ok) { ended << ok; })));
    QVERIFY(rig.board.jobRunning());
    // The poll timer is stopped for as long as the job holds the board.
    QVERIFY(!rig.board.pollTimer().isActive());
    // A second job is refused while one runs, and never starts.
    bool secondRan = false;
    const auto second = [](bool &ran) -> LinkTask<> {
        ran = true;
        co_return;
    };
    // start refuses while a job runs; secondRan staying false shows that the refused coroutine's
    // body never ran.
    QVERIFY(!rig.board.start(second(secondRan)));

    rig.untilFree();
    QVERIFY(!secondRan);
    QVERIFY(!rig.board.jobRunning());
    // Two changes: true when the job starts, and false when it ends.
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.at(1).at(0).toBool(), false);
    QCOMPARE(failed.count(), ending == Ending::Exception ? 1 : 0);
    QCOMPARE(ended, ending == Ending::Exception ? QList<bool>{} : QList<bool>{succeeded});
    // After the port was closed under the job, the poll is not restarted.
    QCOMPARE(rig.board.pollTimer().isActive(), pollRuns);
    QVERIFY(rig.board.link().LinkReady());
}

void TestBoard::pollRequestInFlightIsAnsweredFirst()
{
    Rig rig;
    QSignalSpy read(&rig.board.poll(), &StatusPoll::entryRead);
    // Calling the timer slot by hand sends one poll request without waiting for the timer.
    rig.board.poll().TimerActionsTimer(); // a poll request goes out
    QCOMPARE(rig.fake.requests.size(), 1);
    QVERIFY(rig.board.start(job(rig.board.link(), Ending::Succeeded, rig.board)));
    QCOMPARE(rig.fake.requests.size(), 1); // the job's request waits for the poll's reply
    rig.untilFree();
    QCOMPARE(read.count(), 1); // and the poll shows it
    QCOMPARE(rig.fake.requests.size(), 2);
}
