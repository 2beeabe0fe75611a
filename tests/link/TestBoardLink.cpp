/*
 * Exercises BoardLink, which sends one command frame at a time through a port and picks the reply
 * to the request in flight out of the bytes that arrive. Two setups are used. The fixture's
 * FakePort and FakeClock, made in init, are fed bytes by hand and move on through CheckWatchdog.
 * The Rig's FakeBoard simulates a board stepped millisecond by millisecond, with faults injected
 * per request. The cases cover checksums, replies found at any byte offset, learning per
 * connection whether the board fills the checksum and address bytes, and telling repeated replies
 * apart by their echoed data. They also cover outcomes and failure texts, the watchdog limit
 * across clock wrap, listening after an answer for a repeat, queuing and closing, and what the tap
 * reports. Results reach the callback given to start, and the tests check them only after the
 * event loop or a watchdog check has run.
 */
#include "BoardKinds.h"
#include "FakeBoard.h"
#include "Tests.h"

#include "link/BoardLink.h"
#include "link/PortNames.h"
#include "registers/RegisterMap.h"
#include "registers/RegisterReads.h"
#include "registers/RegisterWrites.h"
#include "sim/BoardModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Keeps every frame event the link reports, in order, so a test can check kinds, times and
// contents once the exchanges are over.
struct RecordingTap : LinkTap {
    std::vector<LinkFrameEvent> events;
    void linkFrame(const LinkFrameEvent &event) override { events.push_back(event); }
};

// A link on a board of the given kind in the test's own time.
struct Rig {
    FakeBoard board;
    // Must be declared after board: members are built in declaration order, and the link takes
    // references to the board's port and clock.
    BoardLink link{board.port, board.clock};

    explicit Rig(BoardModel::ReplyFilling filling = {})
        : board(filling)
    {
        board.link = &link;
        // Each Rig starts a fresh connection, so the framing starts undecided, as the first
        // exchange of a session would find it.
        link.connectionOpened();
    }
    CarriedOut carryOut(const LinkRequest &request) { return board.carryOut(link, request); }
    // Good exchanges enough for the link to know how the board fills its replies.
    void learnFraming()
    {
        // MatchesToDecide good polls of CHIP_VERSION, each carried out to its end, are enough for
        // the link to settle how this board fills its replies.
        for (int i = 0; i < ReplyMatcher::MatchesToDecide; ++i)
            carryOut(LinkRequest::pollRead(Reg::CHIP_VERSION));
    }
    int writesOf(uint8_t address) const
    {
        // Counts the requests the board received whose telegram byte is this register's address
        // with WriteFlag set, that is, the write frames to it. A V_MAX write frame carries 0x83
        // there.
        return int(std::count_if(board.requests.begin(), board.requests.end(), [address](const QByteArray &request) {
            return uint8_t(request[TelegramIndex]) == (address | WriteFlag);
        }));
    }
};

// Makes a reply look like one from a board that fills neither the address byte nor the checksum
// byte after the payload, by setting both to 0, as in the 'U' rows.
QByteArray unfilled(QByteArray reply)
{
    reply[ReplyAddressIndex] = reply[PayloadSize] = 0;
    return reply;
}

} // namespace

// Each test gets a new owner object, port and link. Replacing m_owner destroys the previous test's
// port and link along with it.
void TestBoardLink::init()
{
    m_owner = std::make_unique<QObject>();
    m_port = new FakePort;
    m_port->setParent(m_owner.get());
    m_port->opened = true;
    // Static, so the clock outlives this function while the link keeps referring to it; assigning
    // a new FakeClock restarts time for every test.
    static FakeClock clock;
    clock = FakeClock();
    m_clock = &clock;
    m_link = new BoardLink(*m_port, *m_clock, m_owner.get());
    m_link->connectionOpened();
}

// Feeds the bytes as separate arrivals, split at '|', so a frame can be cut at any boundary. Empty
// pieces, as from an empty input, are skipped. The event loop then runs once, because outcomes are
// delivered from it; an undecided request returns an empty optional.
std::optional<CarriedOut> TestBoardLink::startAndFeed(const LinkRequest &request, const QByteArray &pieces)
{
    std::optional<CarriedOut> result;
    m_link->start(request, [&result](const CarriedOut &r) { result = r; });
    for (const QByteArray &piece : pieces.split('|'))
        if (!piece.isEmpty())
            m_port->arrive(piece);
    QCoreApplication::processEvents();
    return result;
}

void TestBoardLink::learnFraming()
{
    for (int i = 0; i < ReplyMatcher::MatchesToDecide; ++i)
        QVERIFY(startAndFeed(LinkRequest::pollRead(0x60), replyFrame(0x836105, 100, 0x60)));
    QCOMPARE(m_link->replyMatcher().framing(), ReplyMatcher::Framing::Checked);
}

void TestBoardLink::checksums_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("checksum");
    QTest::newRow("read MODE") << QByteArray::fromHex("0140000000000000") << 0x41;
    QTest::newRow("read version") << QByteArray::fromHex("0140006000000000") << 0xA1;
    // The rows expect the low byte of the sum of the eight payload bytes. Here
    // 01+40+00+FF+1F+FF+0F+FF is 0x36C, which keeps 0x6C.
    QTest::newRow("sum wraps") << QByteArray::fromHex("014000FF1FFF0FFF") << 0x6C;
}

void TestBoardLink::checksums()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, checksum);
    CommandPayload p{};
    std::copy(payload.begin(), payload.end(), p.begin());
    // The value-initialised payload starts zeroed before the row's bytes are copied in; byte 8 of
    // the frame is the checksum.
    QCOMPARE(int(MakeCommandFrame(p)[8]), checksum);
}

void TestBoardLink::sendWritesTheFrame()
{
    m_link->start(LinkRequest::registerWrite(Reg::V_MAX, 1000, true), [](const CarriedOut &) {});
    // The frame goes out within start. The data is 1000 = 0x3E8, and 01+40+83+03+E8 = 0x1AF gives
    // the checksum 0xAF. The link then is not ready, because a reply is awaited.
    QCOMPARE(m_port->written.toHex(' '), QByteArray("01 40 00 83 00 00 03 e8 af"));
    QVERIFY(!m_link->LinkReady());
}

void TestBoardLink::replyIsFoundOnAnyByteBoundary_data()
{
    QTest::addColumn<QByteArray>("before"); // what came before the read of X_ACTUAL went out
    QTest::addColumn<QByteArray>("bytes");  // what arrives after it, in pieces split at '|'
    QTest::addColumn<int>("taken");         // the data word taken, -1 for none
    // mine answers X_ACTUAL's read with data 2, while other is a reply of the same shape for
    // register 0x02 with data 1.
    const QByteArray mine = replyFrame(2, 100, 0x01);
    const QByteArray other = replyFrame(1, 100, 0x02);
    QByteArray noisy = mine;
    // Flipping bit 4 of byte 6 leaves the frame's shape intact but breaks its checksum, which the
    // learnt framing checks.
    noisy[6] = char(noisy[6] ^ 0x10);
    QTest::newRow("its reply") << QByteArray() << mine << 2;
    QTest::newRow("another register's") << QByteArray() << other << -1;
    QTest::newRow("late one, then its own") << QByteArray() << other + mine << 2;
    QTest::newRow("its own, then a late one") << QByteArray() << mine + other << 2;
    QTest::newRow("doubled") << QByteArray() << mine + mine << 2;
    QTest::newRow("data changed on the line") << QByteArray() << noisy << -1;
    // 0x01 0x40 among the stray bytes look like the start of a frame, so the matcher has to slide
    // past a false start.
    QTest::newRow("stray bytes first") << QByteArray() << QByteArray("\x55\x01\x40", 3) + mine << 2;
    QTest::newRow("stray bytes, reply in pieces")
        << QByteArray() << QByteArray("\x01\x40\x64\x01") + mine.left(4) + '|' + mine.mid(4) << 2;
    QTest::newRow("late one in pieces around its own")
        << QByteArray() << other.left(5) + '|' + other.mid(5) + mine.left(2) + '|' + mine.mid(2) << 2;
    QTest::newRow("stray bytes before it went out, reply in four pieces")
        << QByteArray("\x55\x66\x01\x40", 4) << mine.left(2) + '|' + mine.mid(2, 2) + '|' + mine.mid(4, 3) + '|' + mine.mid(7)
        << 2;
    QTest::newRow("a late reply begun before it went out")
        << other.left(6) << other.mid(6) + '|' + mine.left(3) + '|' + mine.mid(3) << 2;
}

void TestBoardLink::replyIsFoundOnAnyByteBoundary()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(int, taken);
    learnFraming();
    // Bytes that arrive with nothing in flight lie in the matcher before the request goes out, and
    // must not hide the reply that follows.
    if (!before.isEmpty())
        m_port->arrive(before);
    const std::optional<CarriedOut> result = startAndFeed(LinkRequest::pollRead(Reg::X_ACTUAL), bytes);
    // Nothing runs the watchdog here, so rows with no matching reply stay undecided, and no result
    // comes back.
    QCOMPARE(result.has_value(), taken >= 0);
    if (taken >= 0)
        QCOMPARE(ReplyData(result->reply), uint32_t(taken));
    // However the bytes came, what the matcher still holds afterwards stays within its limit for a
    // pending request.
    QVERIFY(m_link->replyMatcher().heldBytes() <= ReplyMatcher::HeldWhileWaiting);
}

void TestBoardLink::strayBytesThenReplyInPieces_data()
{
    AddBoardKinds();
}

void TestBoardLink::strayBytesThenReplyInPieces()
{
    QFETCH(bool, unfilled);
    // The unfilled column comes from AddBoardKinds, so the case runs once against each kind of
    // board.
    Rig rig(unfilled ? BoardModel::Unfilled : BoardModel::ReplyFilling{});
    rig.board.model.setReg(Reg::X_ACTUAL, 1234);
    rig.board.model.setReg(Reg::V_MAX, 5678);
    // Stray bytes after X_ACTUAL's reply, then V_MAX's reply in three pieces over 80 ms.
    rig.board.pieceMs = 40;
    // Faults are keyed by request index: the first request's exchange gets the stray bytes, and
    // the second gets its reply in pieces.
    rig.board.faults = {{0, "A"}, {1, "P"}};
    const RegisterReads reads = rig.board.run(
        ReadRegisters(rig.link, {&RegisterAt(Reg::X_ACTUAL), &RegisterAt(Reg::V_MAX)}));
    // The failure text is built only when the reads failed, so a passing run never asks for it.
    QVERIFY2(!reads.failed, qPrintable(reads.failed ? reads.failureText(CarriedOutFailureText(reads.failure)) : QString()));
    QCOMPARE(reads.words, (std::vector<uint32_t>{1234, 5678}));
}

void TestBoardLink::framingIsLearntPerConnection_data()
{
    // Replies, one per poll request: F a board that fills checksum and address byte, U one that
    // leaves both 0, C a filling board's reply with one data bit changed on the line.
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<int>("taken");
    QTest::addColumn<ReplyMatcher::Framing>("framing");
    // Per the rows, replies that pass every check make the framing Checked, and all three are
    // taken.
    QTest::newRow("filled") << QByteArray("FFF") << 3 << ReplyMatcher::Framing::Checked;
    // Replies with both bytes 0 from the start make the link stop checking them.
    QTest::newRow("unfilled, from the first reply on") << QByteArray("UUU") << 3 << ReplyMatcher::Framing::Unchecked;
    // A reply that fails its checksum never turns checking off: only the one good reply is taken,
    // and framing stays undecided.
    QTest::newRow("corrupted at the start: checks stay on") << QByteArray("CCF") << 1 << ReplyMatcher::Framing::Undecided;
    QTest::newRow("corrupted, then good") << QByteArray("CCFFC") << 2 << ReplyMatcher::Framing::Checked;
    // After two unfilled replies, one that passes the checks puts the framing back to undecided.
    QTest::newRow("a reply that passes brings the checks back") << QByteArray("UUF") << 3
                                                                << ReplyMatcher::Framing::Undecided;
    // Two passing replies in a row then decide Checked, so the last unfilled reply is rejected,
    // and four are taken.
    QTest::newRow("and two decide") << QByteArray("UUFFU") << 4 << ReplyMatcher::Framing::Checked;
}

void TestBoardLink::framingIsLearntPerConnection()
{
    QFETCH(QByteArray, replies);
    QFETCH(int, taken);
    QFETCH(ReplyMatcher::Framing, framing);
    // Each round uses its own address and data 0x100 plus that address, so no reply can be taken
    // as another round's.
    int done = 0;
    uint8_t address = 0x01;
    for (const char kind : replies) {
        std::optional<CarriedOut> result;
        m_link->start(LinkRequest::pollRead(address), [&result](const CarriedOut &r) { result = r; });
        QByteArray reply = replyFrame(0x100 + address, 100, address);
        if (kind == 'U')
            reply = unfilled(reply);
        if (kind == 'C')
            reply[6] = char(reply[6] ^ 0x10);
        m_port->arrive(reply);
        // A reply taken unchecked is listened after; one never taken is given up.
        m_clock->t += BoardLink::ReplyLimitMs + 1;
        m_link->CheckWatchdog();
        QCoreApplication::processEvents();
        QVERIFY(result);
        // done() is a bool, so this counts the rounds whose reply was taken.
        done += result->done();
        ++address;
    }
    QCOMPARE(done, taken);
    QCOMPARE(m_link->replyMatcher().framing(), framing);

    // The next connection is learnt anew.
    m_link->connectionOpened();
    QCOMPARE(m_link->replyMatcher().framing(), ReplyMatcher::Framing::Undecided);
}

void TestBoardLink::sameAddressRepliesAreToldApartByTheirEcho()
{
    Rig rig;
    rig.learnFraming();
    for (int entry = 0; entry < 4; ++entry)
        rig.board.model.setRam(entry, uint16_t(0x100 + entry));
    // RAM reads: the reply to request n carries entry n - 1, with its index in bits 31..16.
    for (int entry = 0; entry < 3; ++entry)
        QVERIFY(rig.carryOut(LinkRequest::ramRead(entry, 50)).done());
    // Three RAM reads in a row were enough for the link to learn that this board echoes the RAM
    // index in its replies.
    QVERIFY(rig.link.replyMatcher().echoes(ReplyMatcher::Echo::RamIndex));
    // The reply to the request for entry 2 comes again ahead of the one for entry 3: it is not
    // taken for entry 2.
    rig.board.faults[int(rig.board.requests.size())] = "S";
    const CarriedOut third = rig.carryOut(LinkRequest::ramRead(3, 50));
    // The request for entry 3 is answered with entry 2, with its index 2 in the upper half. The
    // link reports that entry rather than treating the reply as its own request's entry.
    QCOMPARE(ReplyData(third.reply), RamWord(2, 0x102));
    QCOMPARE(third.ramEntry, std::optional<uint16_t>(2));
    // A poll read right after a RAM read brings the RAM entry, and says so.
    const CarriedOut poll = rig.carryOut(LinkRequest::pollRead(Reg::X_ACTUAL));
    QCOMPARE(poll.ramEntry, std::optional<uint16_t>(3));

    // Writes to one register: a board that echoes the written word tells a doubled reply of the
    // write before from the reply to this one.
    QVERIFY(rig.carryOut(LinkRequest::registerWrite(Reg::V_MAX, 1000, true)).done());
    QVERIFY(rig.link.replyMatcher().echoes(ReplyMatcher::Echo::WriteData));
    const int next = int(rig.board.requests.size());
    // "SR" at the next index: the previous write's reply comes again first, and then this write's
    // own reply refuses it.
    rig.board.faults[next] = "SR";
    const CarriedOut refused = rig.carryOut(LinkRequest::registerWrite(Reg::V_MAX, 2000, true));
    // The link took the reply echoing 2000 rather than the repeat echoing 1000, so it saw the
    // refusal.
    QCOMPARE(int(refused.outcome), int(CarriedOut::Outcome::Refused)); // its own reply, with its refusal
    QCOMPARE(ReplyData(refused.reply), 2000u);
}

void TestBoardLink::unaskedReplyIsCountedNotTaken()
{
    // A frame with no request in flight leaves the link ready, and is counted only under its own
    // address.
    m_port->arrive(replyFrame(9, 100, 0x01)); // no request in flight
    QVERIFY(m_link->LinkReady());
    QCOMPARE(m_link->surplusFrames(0x01), 1u);
    QCOMPARE(m_link->surplusFrames(0x02), 0u);
}

void TestBoardLink::outcomes_data()
{
    QTest::addColumn<QString>("what"); // the reply's status, "none", "closed", or how much of the frame the port takes
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("failure");
    using O = CarriedOut::Outcome;
    QTest::newRow("status 100") << "100" << int(O::Done) << QString();
    QTest::newRow("other status") << "99" << int(O::Refused) << QStringLiteral("status 99 instead of 100");
    QTest::newRow("no reply") << "none" << int(O::NoReply) << QStringLiteral("no reply within 1000 ms");
    QTest::newRow("port closed") << "closed" << int(O::Aborted) << QStringLiteral("the port was closed");
    // "takes -1" makes the port's write fail, and "takes 4" accepts 4 of the 9 bytes; both mean
    // the request never fully left.
    QTest::newRow("write failed") << "takes -1" << int(O::NotSent) << QStringLiteral("the port would not send the request");
    QTest::newRow("short write") << "takes 4" << int(O::NotSent) << QStringLiteral("the port would not send the request");
}

void TestBoardLink::outcomes()
{
    QFETCH(QString, what);
    QFETCH(int, outcome);
    QFETCH(QString, failure);
    RecordingTap tap;
    m_link->setTap(&tap);
    // Cuts off "takes " to leave the byte count the port will accept.
    if (what.startsWith(QLatin1String("takes ")))
        m_port->takes = what.mid(6).toLongLong();
    std::optional<CarriedOut> result;
    m_link->start(LinkRequest::registerRead(Reg::X_ACTUAL), [&result](const CarriedOut &r) { result = r; });
    QVERIFY(!result); // never decided inside the call
    bool ok = false;
    // Only the numeric rows send a reply, with that status. "none", "closed" and the "takes" rows
    // parse as no number, so no reply arrives.
    if (const int status = what.toInt(&ok); ok)
        m_port->arrive(replyFrame(7, uint8_t(status), Reg::X_ACTUAL));
    if (what == QLatin1String("closed"))
        m_link->connectionClosed();
    // One step beyond ReplyLimitMs settles every row: a taken reply stops being listened after,
    // and an unanswered request is given up.
    m_clock->t += BoardLink::ReplyLimitMs + 1; // past any listening after the answer, and the limit
    m_link->CheckWatchdog();
    QCoreApplication::processEvents();
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
    QCOMPARE(CarriedOutFailureText(*result), failure);
    if (ok)
        QCOMPARE(ReplyData(result->reply), 7u);
    // A frame that did not leave is told as such, never as sent.
    const auto told = [&tap](LinkFrameEvent::Kind kind) {
        return std::count_if(tap.events.begin(), tap.events.end(), [kind](const LinkFrameEvent &e) { return e.kind == kind; });
    };
    const bool notSent = outcome == int(CarriedOut::Outcome::NotSent);
    QCOMPARE(told(LinkFrameEvent::Kind::Sent), notSent ? 0 : 1);
    QCOMPARE(told(LinkFrameEvent::Kind::NotSent), notSent ? 1 : 0);
    m_link->setTap(nullptr);
}

void TestBoardLink::stuckOutputQueueFailsTheSend()
{
    QSignalSpy stalled(m_link, &BoardLink::outputStalled);
    // Five bytes still wait in the port's output, so the new frame cannot be written.
    m_port->outputQueue = 5;
    const std::optional<CarriedOut> result = startAndFeed(LinkRequest::pollRead(Reg::X_ACTUAL), {});
    QVERIFY(result);
    QCOMPARE(int(result->outcome), int(CarriedOut::Outcome::NotSent));
    QVERIFY(m_port->written.isEmpty());
    QVERIFY(m_link->LinkReady());
    // The link waits in the port, which blocks, instead of asking it again and again.
    QCOMPARE(m_port->drainWaitMs, int(BoardLink::OutputDrainLimitMs));
    QCOMPARE(stalled.count(), 1);
}

void TestBoardLink::watchdogEdges_data()
{
    QTest::addColumn<uint>("sent");
    QTest::addColumn<uint>("now");
    QTest::addColumn<bool>("givenUp");
    // The limit is inclusive: 1000 ms after sending the request is still awaited, and at 1001 ms
    // it is given up.
    QTest::newRow("1000 ms") << 100u << 1100u << false;
    QTest::newRow("1001 ms") << 100u << 1101u << true;
    // Elapsed time is taken as the unsigned difference now minus sent, so across the wrap 0xF0 -
    // 0xFFFFFF00 is 0x1F0 = 496 ms, and 0x2F0 gives 0x3F0 = 1008 ms.
    QTest::newRow("wrapped, 496 ms") << 0xFFFFFF00u << 0x000000F0u << false;
    QTest::newRow("wrapped, 1008 ms") << 0xFFFFFF00u << 0x000002F0u << true;
    // A clock 1001 ms behind gives an unsigned difference near 2^32, far past the limit, so the
    // request is given up rather than waiting forever.
    QTest::newRow("clock behind by 1001 ms") << 5000u << 3999u << true;
}

void TestBoardLink::watchdogEdges()
{
    QFETCH(uint, sent);
    QFETCH(uint, now);
    QFETCH(bool, givenUp);
    m_clock->t = sent;
    std::optional<CarriedOut> result;
    m_link->start(LinkRequest::pollRead(Reg::X_ACTUAL), [&result](const CarriedOut &r) { result = r; });
    m_clock->t = now;
    m_link->CheckWatchdog();
    QCOMPARE(result.has_value(), givenUp);
    if (givenUp)
        QCOMPARE(int(result->outcome), int(CarriedOut::Outcome::NoReply));
    // The link becomes ready again exactly when the request has been given up.
    QCOMPARE(m_link->LinkReady(), givenUp);
}

void TestBoardLink::answerIsListenedAfterByItsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("unfilled");
    QTest::addColumn<bool>("sameAddress"); // the frame that follows the answer: the same register's, or another's
    QTest::addColumn<int>("outcome");
    using K = LinkRequest::Kind;
    using O = CarriedOut::Outcome;
    // Per the rows, after an answer the link listens for a following frame for the same register.
    // A checked poll is taken at once, even though the same register's frame follows.
    QTest::newRow("poll, checked: shown at once") << int(K::PollRead) << false << true << int(O::Done);
    // Unchecked replies can't be told apart, so a poll or capture stays in doubt even when another
    // register's frame follows.
    QTest::newRow("poll, unchecked: in doubt") << int(K::PollRead) << true << false << int(O::Doubtful);
    QTest::newRow("capture, unchecked: in doubt") << int(K::SampleRead) << true << false << int(O::Doubtful);
    // A checked read is in doubt only when a frame for the same register follows it, which could
    // be its own reply.
    QTest::newRow("read, the same register's after it") << int(K::RegisterRead) << false << true << int(O::Doubtful);
    QTest::newRow("read, another register's after it") << int(K::RegisterRead) << false << false << int(O::Done);
    // A write on a board that does not echo the data cannot be told from a repeat of an earlier
    // reply to it.
    QTest::newRow("write, checked but not echoed") << int(K::RegisterWrite) << false << true << int(O::Doubtful);
    // A RAM read is taken even unchecked, because the reply's echoed RAM index proves which
    // request it answers.
    QTest::newRow("RAM read: the transfer proves it") << int(K::RamRead) << true << false << int(O::Done);
}

void TestBoardLink::answerIsListenedAfterByItsKind()
{
    QFETCH(int, kind);
    QFETCH(bool, unfilled);
    QFETCH(bool, sameAddress);
    QFETCH(int, outcome);
    // NoEcho keeps replies filled but without the echo, while Unfilled leaves both checked bytes
    // 0.
    Rig rig(unfilled ? BoardModel::Unfilled : BoardModel::NoEcho);
    rig.learnFraming();
    // Reads of any kind address V_MAX, a write sends 5 to its write address, and a RAM read asks
    // for entry 1.
    LinkRequest request{LinkRequest::Kind(kind), MakePayload(Reg::V_MAX, 0)};
    if (request.kind == LinkRequest::Kind::RegisterWrite)
        request.payload = MakePayload(WriteAddressByte(Reg::V_MAX), 5);
    if (request.kind == LinkRequest::Kind::RamRead)
        request.payload = RamReadPayload(1);
    std::optional<CarriedOut> result;
    rig.link.start(request, [&result](const CarriedOut &r) { result = r; });
    // Stepping one millisecond past the board's latency lets the answer arrive before the follower
    // is queued.
    for (int ms = 0; ms < rig.board.latencyMs + 1; ++ms)
        rig.board.step();
    // The follower comes 2 ms after the answer, filled or unfilled like the board's own replies.
    const QByteArray follower = replyFrame(3, 100, sameAddress ? request.addressByte() : uint8_t(Reg::A_MAX));
    rig.board.arriveIn(2, unfilled ? ::unfilled(follower) : follower);
    // The 100 ms bound ends the loop if no outcome ever comes, and QVERIFY then fails.
    for (int ms = 0; !result && ms < 100; ++ms)
        rig.board.step();
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
}

void TestBoardLink::frameStillArrivingIsWaitedFor_data()
{
    QTest::addColumn<int>("restAfterMs"); // when the rest of the frame begun after the answer comes; -1 never
    QTest::addColumn<int>("outcome");
    QTest::addColumn<uint>("decidedAtMs"); // after the answer
    using O = CarriedOut::Outcome;
    // The rest of the begun frame comes 60 ms after the answer: it completes a second V_MAX frame,
    // so the answer is decided as Doubtful at that moment.
    QTest::newRow("in pieces 60 ms apart") << 60 << int(O::Doubtful) << 60u;
    // If the rest never comes, the four bytes are taken as noise, and the read is Done only when
    // the reply limit has passed.
    QTest::newRow("never: noise, waited out") << -1 << int(O::Done) << BoardLink::ReplyLimitMs + 1;
}

void TestBoardLink::frameStillArrivingIsWaitedFor()
{
    QFETCH(int, restAfterMs);
    QFETCH(int, outcome);
    QFETCH(uint, decidedAtMs);
    learnFraming();
    std::optional<CarriedOut> result;
    m_link->start(LinkRequest::registerRead(Reg::V_MAX), [&result](const CarriedOut &r) { result = r; });
    // V_MAX's answer is taken and the link goes on listening after it; the four bytes of a second
    // V_MAX frame then begin to arrive.
    m_port->arrive(replyFrame(3, 100, Reg::V_MAX));
    // Four bytes of another frame of V_MAX's come with it; the listening goes on past its end.
    const QByteArray late = replyFrame(4, 100, Reg::V_MAX);
    m_port->arrive(late.left(4));
    const uint32_t answered = m_clock->t;
    // Time moves in 1 ms steps, each with a watchdog check, so the moment of decision can be
    // measured exactly.
    for (uint32_t ms = 1; !result && ms <= 2000; ++ms) {
        m_clock->t = answered + ms;
        if (int(ms) == restAfterMs)
            m_port->arrive(late.mid(4));
        m_link->CheckWatchdog();
    }
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
    QCOMPARE(m_clock->t - answered, decidedAtMs);
}

void TestBoardLink::confirmedBatchAsksAgainOnlyWhatIsInDoubt()
{
    Rig rig;
    rig.learnFraming();
    // The first read of 0x21 meets a reply held back from an earlier read of it, and its own
    // comes during the read after: only 0x21 is asked again.
    QList<uint8_t> asked;
    // The responder sees each request the board receives and schedules replies itself, returning
    // nothing to be sent straight away.
    rig.board.port.responder = [&](const QByteArray &request) {
        const uint8_t address = uint8_t(request[TelegramIndex]);
        asked << address;
        // The first read of 0x21 gets a stale 0x111 reply 1 ms after it goes out, and its own
        // reply only 3 ms later, during the read of 0x23.
        if (asked.size() == 1)
            rig.board.arriveIn(1, replyTo(request, 0x111));
        // Every other request is answered after 1 ms with 0x1000 plus its address, so the expected
        // words are 0x1021, 0x1023 and 0x1024.
        rig.board.arriveIn(asked.size() == 1 ? 3 : 1, replyTo(request, 0x1000u + address));
        return QByteArray();
    };
    const std::vector<const RegisterInfo *> registers{&RegisterAt(0x21), &RegisterAt(0x23), &RegisterAt(0x24)};
    const RegisterReads reads = rig.board.run(ReadRegisters(rig.link, registers));
    QVERIFY(!reads.failed);
    // The one read left in doubt, 0x21, is asked again after the batch; 0x23 and 0x24 are not.
    QCOMPARE(asked, (QList<uint8_t>{0x21, 0x23, 0x24, 0x21}));
    QCOMPARE(reads.words, (std::vector<uint32_t>{0x1021, 0x1023, 0x1024}));
}

void TestBoardLink::writeThatActsIsNeverSentTwice_data()
{
    QTest::addColumn<BoardModel::ReplyFilling>("filling");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("dupMs"); // the reply's copy comes this much after it
    QTest::addColumn<int>("writes"); // write frames the board received
    QTest::addColumn<QString>("failure");
    // The text expected when X_ACTUAL's write reached the board once but its reply cannot be told
    // from a repeat.
    const QString doubt = QStringLiteral("X_ACTUAL: written once; its confirmation is in doubt");
    for (const auto &[name, filling] : {std::pair{"echoes nothing", BoardModel::NoEcho},
                                        std::pair{"fills nothing", BoardModel::Unfilled}}) {
        // For a board that neither echoes nor fills its replies, a repeat at 0 or 3 ms leaves
        // X_ACTUAL's write unconfirmed, and it is never sent again.
        QTest::addRow("%s: X_ACTUAL, reply doubled", name) << filling << int(Reg::X_ACTUAL) << 0 << 1 << doubt;
        QTest::addRow("%s: X_ACTUAL, reply doubled 3 ms later", name) << filling << int(Reg::X_ACTUAL) << 3 << 1 << doubt;
        // A copy 20 ms later comes after the listening has ended, so the write is done with one
        // frame.
        QTest::addRow("%s: X_ACTUAL, copy long after", name) << filling << int(Reg::X_ACTUAL) << 20 << 1 << QString();
        // V_MAX is written a second time to settle the doubt, and the case passes without failure
        // text.
        QTest::addRow("%s: V_MAX, written again", name) << filling << int(Reg::V_MAX) << 0 << 2 << QString();
    }
    // A board that echoes the written data proves which reply is which, so the repeated reply does
    // no harm.
    QTest::newRow("echoing board: X_ACTUAL, its echo proves it")
        << BoardModel::ReplyFilling{} << int(Reg::X_ACTUAL) << 0 << 1 << QString();
}

void TestBoardLink::writeThatActsIsNeverSentTwice()
{
    QFETCH(BoardModel::ReplyFilling, filling);
    QFETCH(int, address);
    QFETCH(int, dupMs);
    QFETCH(int, writes);
    QFETCH(QString, failure);
    // The first thing of a session, while the link has not yet learnt how the board fills its replies.
    Rig rig(filling);
    rig.board.dupMs = dupMs;
    rig.board.faults = {{0, "D"}};
    const RegisterInfo &reg = RegisterAt(uint8_t(address));
    const CarriedOut result = rig.board.run(WriteRegister(rig.link, reg, 100));
    QCOMPARE(rig.writesOf(uint8_t(address)), writes);
    // A done write must have no failure text; otherwise the text must match the row's.
    QCOMPARE(result.done() ? QString() : WriteFailureText(reg, result), failure);
    // Whatever the path, the register holds the written value afterwards.
    QCOMPARE(rig.board.model.reg(uint8_t(address)), 100u);
}

void TestBoardLink::oneRequestWaitsBehindTheOneInFlight()
{
    Rig rig;
    QList<int> decided;
    rig.link.start(LinkRequest::pollRead(Reg::X_ACTUAL), [&](const CarriedOut &r) { decided << int(ReplyData(r.reply)); });
    // Started while the poll is in flight, so it waits in the link without reaching the board.
    rig.link.start(LinkRequest::registerWrite(Reg::V_MAX, 77, true), [&](const CarriedOut &) { decided << -1; });
    // Only one request has been sent so far.
    QCOMPARE(rig.board.requests.size(), 1); // the second waits
    while (decided.size() < 2)
        rig.board.step();
    QCOMPARE(rig.board.requests.size(), 2);
    // The poll reads X_ACTUAL's initial 0 before the write decides, so the callbacks run in the
    // order the requests were started.
    QCOMPARE(decided, (QList<int>{0, -1}));
}

void TestBoardLink::closingEndsWhatWaits()
{
    Rig rig;
    // The fault "L" loses the reply to request 0, so the read is still in flight when the port
    // closes.
    rig.board.faults = {{0, "L"}};
    QList<int> outcomes;
    rig.link.start(LinkRequest::registerRead(Reg::X_ACTUAL), [&](const CarriedOut &r) { outcomes << int(r.outcome); });
    // A pause of 500 ms that closing cuts short; false reaches the callback as -100.
    rig.link.pause(500, [&](bool rested) { outcomes << (rested ? 100 : -100); });
    rig.link.connectionClosed();
    QVERIFY(outcomes.isEmpty()); // from the event loop, not from inside the call
    QCoreApplication::processEvents();
    // The in-flight read is aborted before the pause ends, and both outcomes come from the event
    // loop.
    QCOMPARE(outcomes, (QList<int>{int(CarriedOut::Outcome::Aborted), -100}));
    // Nothing goes out until the port is opened again.
    rig.link.start(LinkRequest::registerRead(Reg::X_ACTUAL), [&](const CarriedOut &r) { outcomes << int(r.outcome); });
    QCoreApplication::processEvents();
    QCOMPARE(rig.board.requests.size(), 1);
    QCOMPARE(outcomes.last(), int(CarriedOut::Outcome::Aborted));
}

void TestBoardLink::tapHearsEveryFrame()
{
    RecordingTap tap;
    m_clock->t = 500;
    // Times on the tap count from this opening at 500 ms.
    m_link->connectionOpened();
    m_link->setTap(&tap);
    using K = LinkFrameEvent::Kind;

    // A read of the user's: stray bytes before the reply, the reply 3 ms after the request.
    m_clock->t = 510;
    std::optional<CarriedOut> read;
    m_link->start(LinkRequest::registerRead(Reg::X_ACTUAL), [&read](const CarriedOut &r) { read = r; });
    m_clock->t += 3;
    m_port->arrive(QByteArray("\x55\x66") + replyFrame(42, 100, Reg::X_ACTUAL));
    // 100 ms after the answer ends the listening after it, so the read is Done with no repeat.
    m_clock->t += 100;
    m_link->CheckWatchdog();
    QVERIFY(read && read->done());
    // The poll's request that is never answered, given up by the watchdog.
    bool given = false;
    m_link->start(LinkRequest::pollRead(Reg::V_ACTUAL), [&given](const CarriedOut &) { given = true; });
    // 1001 ms is one past the reply limit, so the watchdog gives the poll up.
    m_clock->t += 1001;
    m_link->CheckWatchdog();
    QVERIFY(given);

    QCOMPARE(int(tap.events.size()), 5);
    QCOMPARE(int(tap.events[0].kind), int(K::Sent));
    QCOMPARE(tap.events[0].timeMs, 10u);
    // The read of X_ACTUAL, address 0x01, has checksum 01+40+01 = 0x42.
    QCOMPARE(tap.events[0].bytes.toHex(' '), QByteArray("01 40 00 01 00 00 00 00 42"));
    QVERIFY(!tap.events[0].poll);
    QCOMPARE(int(tap.events[1].kind), int(K::Discarded));
    // The two stray bytes 0x55 0x66 before the reply are reported as discarded, as a separate
    // event.
    QCOMPARE(tap.events[1].discarded, 2);
    QCOMPARE(int(tap.events[2].kind), int(K::Received));
    // The reply came 3 ms after its request went out.
    QCOMPARE(tap.events[2].exchangeMs, 3);
    QCOMPARE(ReplyData(*reinterpret_cast<const ReplyFrame *>(tap.events[2].bytes.constData())), 42u);
    QVERIFY(!tap.events[2].badChecksum);
    QCOMPARE(int(tap.events[3].kind), int(K::Sent));
    QVERIFY(tap.events[3].poll);
    QCOMPARE(int(tap.events[4].kind), int(K::NoReply));
    // The time given up is that of the watchdog check, 1001 ms after sending.
    QCOMPARE(tap.events[4].exchangeMs, 1001);
    QVERIFY(tap.events[4].poll);
    m_link->setTap(nullptr);
}

void TestBoardLink::tapTellsWhatEachReplyAnswers_data()
{
    AddBoardKinds();
}

void TestBoardLink::tapTellsWhatEachReplyAnswers()
{
    QFETCH(bool, unfilled);
    Rig rig(unfilled ? BoardModel::Unfilled : BoardModel::ReplyFilling{});
    // Entries 4 to 7 hold 0x104 to 0x107, so each value shows which entry a reply carried.
    for (int entry = 4; entry <= 7; ++entry)
        rig.board.model.setRam(entry, uint16_t(0x100 + entry));
    RecordingTap tap;
    rig.link.setTap(&tap);
    const LinkRequest readXActual = LinkRequest::registerRead(Reg::X_ACTUAL);

    // Entries 4 to 6 read in a row, then a register: each reply carries the entry asked before.
    for (int entry = 4; entry <= 6; ++entry)
        rig.carryOut(LinkRequest::ramRead(entry, 50));
    // This reply carries entry 6, which the read before it asked for.
    rig.carryOut(readXActual);
    // Entry 7 went out with the reply to a write that never came: the next reply carries none.
    rig.carryOut(LinkRequest::ramRead(7, 50));
    // "L" loses the reply to the next request, the write, so entry 7 never arrives.
    rig.board.faults[int(rig.board.requests.size())] = "L";
    rig.carryOut(LinkRequest::registerWrite(Reg::V_MAX, 1000, true));
    // With entry 7 gone along with the lost reply, this reply carries no entry.
    rig.carryOut(readXActual);
    rig.link.setTap(nullptr);

    QStringList told;
    for (const LinkFrameEvent &event : tap.events) {
        // Writes each request as its address in two hex digits and its data in eight, for example
        // 7f 00040000 for a read of RAM entry 4.
        const QString request = QStringLiteral("%1 %2")
                                    .arg(event.requestAddress, 2, 16, QLatin1Char('0'))
                                    .arg(event.requestData, 8, 16, QLatin1Char('0'));
        if (event.kind == LinkFrameEvent::Kind::NoReply)
            told << QStringLiteral("no reply to ") + request;
        if (event.kind != LinkFrameEvent::Kind::Received)
            continue;
        // The low 16 bits hold the entry's value; the upper half holds its index.
        const uint32_t value = ReplyData(*reinterpret_cast<const ReplyFrame *>(event.bytes.constData())) & 0xFFFF;
        told << QStringLiteral("reply to %1: %2")
                    .arg(request, event.ramEntry ? QStringLiteral("entry %1 = %2").arg(*event.ramEntry).arg(value, 0, 16)
                                                 : QStringLiteral("no entry"));
    }
    // The first RAM read's reply has no entry, because nothing was asked before it; each later
    // reply carries the entry asked for by the request before.
    QCOMPARE(told, (QStringList{
                       "reply to 7f 00040000: no entry",
                       "reply to 7f 00050000: entry 4 = 104",
                       "reply to 7f 00060000: entry 5 = 105",
                       "reply to 01 00000000: entry 6 = 106",
                       "reply to 7f 00070000: no entry",
                       "no reply to 83 000003e8",
                       "reply to 01 00000000: no entry",
                   }));
}

void TestBoardLink::portNames()
{
    // Fields are counted from 1, so field 1 is the text before the first space.
    QCOMPARE(ExtractField(QStringLiteral("ttyACM0 KRV836 Eval-836 board"), QStringLiteral(" "), 1),
             QStringLiteral("ttyACM0"));
    QCOMPARE(ExtractField(QStringLiteral("COM4"), QStringLiteral(" "), 1), QStringLiteral("COM4"));
    // Asking for a field past the last one gives an empty string.
    QCOMPARE(ExtractField(QStringLiteral("a b"), QStringLiteral(" "), 3), QString());
    QCOMPARE(ExtractField(QStringLiteral("a b c"), QStringLiteral(" "), 2), QStringLiteral("b"));
#if !defined(Q_OS_WIN)
    // A bare port name is placed under /dev/.
    QCOMPARE(DeviceNameForPort(QStringLiteral("ttyS0")), QStringLiteral("/dev/ttyS0"));
    // A name already under /dev/ is kept as it is.
    QCOMPARE(DeviceNameForPort(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
    // An empty name still gets the prefix, giving "/dev/".
    QCOMPARE(DeviceNameForPort(QString()), QStringLiteral("/dev/"));
#endif
}
