#include "FakeClock.h"
#include "FakePort.h"
#include "Tests.h"

#include "registers/PollDecoders.h"
#include "registers/StatusPoll.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A poll over a port whose replies the test delivers by hand, in the test's own time.
struct PollRig {
    FakePort port;
    FakeClock clock;
    BoardLink link{port, clock};
    StatusPoll poll{link};
    QList<int> shown; // entries whose value was handed to a display or decoder
    QList<uint32_t> words;

    PollRig()
    {
        port.opened = true;
        link.connectionOpened();
        QObject::connect(&poll, &StatusPoll::entryRead, [this](int index, uint32_t word) {
            shown << index;
            words << word;
        });
    }

    // One tick: the address requested, or -1 when none was sent.
    int tick()
    {
        port.written.clear();
        poll.TimerActionsTimer();
        return port.written.size() == 9 ? uint8_t(port.written[3]) : -1;
    }

    // Moves the clock on, letting the link end what it listens after.
    void wait(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; ++i) {
            ++clock.t;
            link.CheckWatchdog();
        }
        QCoreApplication::processEvents();
    }

    // Ticks and answers until a whole pass has gone by: the addresses asked for, in order.
    QList<int> pass(int requests)
    {
        QList<int> asked;
        for (int i = 0; i < requests; ++i) {
            asked << tick();
            port.arrive(replyFrame(0, 100, uint8_t(asked.last())));
        }
        return asked;
    }
};

QByteArray unfilled(uint32_t word)
{
    QByteArray reply = replyFrame(word);
    reply[8] = 0;
    return reply;
}

const QList<int> kCycle{0x00, 0x01, 0x02, 0x0B, 0x0C, 0x11, 0x14, 0x15, 0x18,
                        0x28, 0x29, 0x33, 0x40, 0x54, 0x56, 0x57, 0x60, 0x62};

QList<int> with(QList<int> cycle, int after, int address)
{
    cycle.insert(cycle.indexOf(after) + 1, address);
    return cycle;
}

} // namespace

void TestStatusPoll::uncheckedReplyIsShownOnlyWhenNothingCameBesideIt_data()
{
    // What comes after the reply taken for the X_ACTUAL read, on a board that fills no checksum
    // and no address byte: a reply held back from another request is taken for the answer when
    // it comes first, and only X_ACTUAL's own, which follows, gives it away.
    QTest::addColumn<int>("afterMs"); // when the second frame comes; -1 none
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing") << -1 << true;
    QTest::newRow("its own reply 3 ms after a held-back one") << 3 << false;
    QTest::newRow("another frame at once") << 0 << false;
}

void TestStatusPoll::uncheckedReplyIsShownOnlyWhenNothingCameBesideIt()
{
    QFETCH(int, afterMs);
    QFETCH(bool, shown);
    PollRig rig;
    // MODE and X_ACTUAL as the board knows them are 0x5A and 0x15A; V_ACTUAL's reply is held back.
    QCOMPARE(rig.tick(), 0x00);
    rig.port.arrive(unfilled(0x5A));
    QVERIFY(rig.shown.isEmpty()); // listened after first
    rig.wait(20);
    QCOMPARE(rig.shown, QList<int>{0});
    QCOMPARE(rig.tick(), 0x01);
    rig.port.arrive(unfilled(afterMs < 0 ? 0x15A : 0x25A));
    if (afterMs >= 0) {
        rig.wait(uint32_t(afterMs));
        rig.port.arrive(unfilled(0x15A));
    }
    rig.wait(20);
    QCOMPARE(rig.tick(), shown ? 0x02 : 0x01); // a doubtful answer is asked for again
    QCOMPARE(rig.words, shown ? (QList<uint32_t>{0x5A, 0x15A}) : QList<uint32_t>{0x5A});
}

void TestStatusPoll::cycleSkipsOnRequestEntries()
{
    PollRig rig;
    QCOMPARE(rig.pass(18), kCycle);
    QCOMPARE(rig.poll.PollIndex(), 0); // after entry 19 comes entry 0
    QCOMPARE(rig.pass(18), kCycle);
}

void TestStatusPoll::checkReadsEncoderStatusOnce()
{
    PollRig rig;
    rig.poll.BtnCheckEncStatusClick();
    QCOMPARE(rig.pass(19), with(kCycle, 0x11, 0x13));
    QCOMPARE(rig.pass(18), kCycle);

    rig.poll.BtnCheckSwitchStatusClick();
    QCOMPARE(rig.pass(19), with(kCycle, 0x40, 0x41));
    QCOMPARE(rig.pass(18), kCycle);
}

void TestStatusPoll::continuousSwitchCheck()
{
    PollRig rig;
    rig.poll.CheckSwitchStatusContinousClick(true);
    QCOMPARE(rig.pass(19), with(kCycle, 0x40, 0x41));
    QCOMPARE(rig.pass(19), with(kCycle, 0x40, 0x41));
    rig.poll.CheckSwitchStatusContinousClick(false); // drops out after its next read
    QCOMPARE(rig.pass(19), with(kCycle, 0x40, 0x41));
    QCOMPARE(rig.pass(18), kCycle);
}

void TestStatusPoll::badStatusRepeatsAfterWatchdog()
{
    PollRig rig;
    QSignalSpy errors(&rig.poll, &StatusPoll::communicationError);
    rig.clock.t = 100;
    QCOMPARE(rig.tick(), 0x00);
    rig.port.arrive(replyFrame(5, 99));
    QCOMPARE(rig.poll.PollIndex(), 0);
    QVERIFY(rig.shown.isEmpty());

    rig.clock.t = 1100;
    QCOMPARE(rig.tick(), -1); // exactly 1000 ms: still waiting
    QCOMPARE(errors.count(), 0);
    rig.clock.t = 1101;
    QCOMPARE(rig.tick(), -1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(rig.tick(), 0x00); // the same entry again
    QCOMPARE(rig.poll.LastPollSendTime(), 1101u);
}

void TestStatusPoll::ramAnswerIsNotShown()
{
    PollRig rig;
    // A RAM read went out before: the reply to the poll's request carries its entry.
    rig.link.start(LinkRequest::ramRead(5, 50), [](const CarriedOut &) {});
    rig.port.arrive(replyFrame(0, 100, RamReadAddressByte));
    QCOMPARE(rig.tick(), 0x00);
    rig.port.arrive(replyFrame(5u << 16 | 0x123, 100, 0x00));
    QCOMPARE(rig.poll.PollIndex(), 0);
    QVERIFY(rig.shown.isEmpty());
    QCOMPARE(rig.tick(), 0x00);
}

void TestStatusPoll::decoders()
{
    QCOMPARE(PollDecimalText(0x01FFFFFF, 24), QStringLiteral("-1"));
    QCOMPARE(PollDecimalText(0x01000000, 24), QStringLiteral("-16777216"));
    QCOMPARE(PollDecimalText(0x00FFFFFF, 24), QStringLiteral("16777215"));
    QCOMPARE(PollDecimalText(0xFFFFFFFF, 0), QStringLiteral("-1"));
    QCOMPARE(ModeBitsText(0xFFFFF416), QStringLiteral("0000010110"));
    QCOMPARE(SwitchModeText(0x0000FFFF), QString(14, '1'));
    QCOMPARE(InterruptFlagsText(0x00000181), QStringLiteral("10000001"));

    const QList<TLedLittleColor> allCyan(4, lcCyan);
    QCOMPARE(BitLeds(0x1F, Bits::Status), allCyan);
    QCOMPARE(BitLeds(0x08, Bits::Status), QList<TLedLittleColor>(4, lcDarkCyan)); // bit 3 is shown nowhere
    QCOMPARE(BitLeds(0x10, Bits::Status), (QList<TLedLittleColor>{lcDarkCyan, lcDarkCyan, lcDarkCyan, lcCyan}));
    QCOMPARE(BitLeds(0x41, Bits::SwitchStatus),
             (QList<TLedLittleColor>{lcCyan, lcDarkCyan, lcDarkCyan, lcDarkCyan, lcDarkCyan, lcDarkCyan, lcCyan}));

    const SequencerModeView seq = SequencerMode(0x8A);
    QCOMPARE(seq.stopLed, lcCyan);
    QCOMPARE(seq.divider, QStringLiteral("10"));
    QCOMPARE(SequencerMode(0x0F).stopLed, lcDarkCyan);

    QCOMPARE(ChipVersionText(0x00123A05), QStringLiteral("KRV123 VA.05"));
    QCOMPARE(ChipVersionText(0xFF836105), QStringLiteral("KRV836 V1.05"));
}
