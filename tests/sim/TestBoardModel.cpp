/*
 * Drives BoardModel only through encoded register reads and writes, each given a millisecond tick,
 * and checks the data words or raw frames it answers with. The helpers pack an address byte and
 * data word into a command frame, hand it to answer() with the tick, and take the reply's data
 * word, so the tick passed with each frame, not wall time, decides how far the motor has moved.
 * Tests cover register storage and side effects, exact reply bytes, the PID error format,
 * constant-speed and ramped motion including tick wraparound, the encoder, stop switches, stall,
 * the RAM table's write and one-behind read, and a motor at rest staying still.
 */
#include "Tests.h"

#include "Trapezoid.h"
#include "registers/RegisterMap.h"
#include "sim/BoardModel.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// Packs the address byte and data word into a payload, wraps it in a command frame, and has the
// board answer it at tick nowMs.
ReplyFrame exchange(BoardModel &board, uint8_t addressByte, uint32_t data, uint32_t nowMs)
{
    return board.answer(MakeCommandFrame(MakePayload(addressByte, data)), nowMs);
}

// Returns the reply's data word; data defaults to 0 and is only needed for a RAM_ACCESS read,
// whose request carries the wanted entry index.
uint32_t readReg(BoardModel &board, uint8_t address, uint32_t nowMs, uint32_t data = 0)
{
    return ReplyData(exchange(board, address, data, nowMs));
}

// The data word of the write's reply.
uint32_t writeReg(BoardModel &board, uint8_t address, uint32_t value, uint32_t nowMs)
{
    // WriteAddressByte turns a register address into the address byte of a write.
    return ReplyData(exchange(board, WriteAddressByte(address), value, nowMs));
}

// A RAM_ACCESS request puts the entry index at bit 16 and up, the same place a write and a reply
// use for it.
uint32_t ramReadData(uint32_t index)
{
    return index << 16;
}

// Reinterprets the reply word as two's complement, for position, velocity and acceleration.
int32_t readSigned(BoardModel &board, uint8_t address, uint32_t nowMs)
{
    return int32_t(readReg(board, address, nowMs));
}

// A move at 1000 steps/s that starts at nowMs from 0, with speed changes at once.
void startSteadyMove(BoardModel &board, int32_t target, uint32_t nowMs)
{
    writeReg(board, Reg::V_MAX, 1000, nowMs);
    // No MODE write is needed: the board starts in a mode where writing the target starts the
    // move.
    writeReg(board, Reg::X_TARGET, uint32_t(target), nowMs);
}

} // namespace

void TestBoardModel::registerWriteThenRead_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<uint>("written");
    QTest::addColumn<uint>("read");
    QTest::newRow("V_MAX keeps the word") << int(Reg::V_MAX) << 0x12345678u << 0x12345678u;
    QTest::newRow("X_TARGET negative") << int(Reg::X_TARGET) << 0xFFFFFF9Cu << 0xFFFFFF9Cu;
    QTest::newRow("X_ACTUAL sets the position") << int(Reg::X_ACTUAL) << 0x80000000u << 0x80000000u;
    // An address with no meaning to the board still keeps the word written to it.
    QTest::newRow("address the program does not use") << 0x3F << 0xCAFEBABEu << 0xCAFEBABEu;
    QTest::newRow("PID_ISUM cleared by any write") << int(Reg::PID_ISUM) << 1234u << 0u;
    // The chip version reads the same fixed word whatever is written.
    QTest::newRow("CHIP_VERSION ignores writes") << int(Reg::CHIP_VERSION) << 0u << 0x00836105u;
    // 0b101 is velocity zero plus target position reached, the bits rampFollowsTheTrapezoid builds
    // from the named constants: at rest on the starting target.
    QTest::newRow("STATUS computed at rest") << int(Reg::STATUS) << 0u << 0b101u;
    // Writing STALL_THRESH sets the threshold, but reading that address gives the stall value, 0
    // at rest; stallThresholdAndStallValue checks the threshold itself.
    QTest::newRow("STALL_THRESH reads back the stall value") << int(Reg::STALL_THRESH) << 5u << 0u;
}

void TestBoardModel::registerWriteThenRead()
{
    QFETCH(int, address);
    QFETCH(uint, written);
    QFETCH(uint, read);
    BoardModel board;
    writeReg(board, uint8_t(address), written, 100);
    QCOMPARE(readReg(board, uint8_t(address), 100), read);
    QCOMPARE(board.reg(uint8_t(address)), read);
}

void TestBoardModel::replyFrames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("chip version read") << QByteArray::fromHex("0140006000000000a1")
                                       << QByteArray::fromHex("0140646000836105ee");
    QTest::newRow("write echoes its data") << QByteArray::fromHex("01400083000003e8af")
                                           << QByteArray::fromHex("01406483000003e813");
    QTest::newRow("unwritten register reads 0") << QByteArray::fromHex("0140003f0000000080")
                                                << QByteArray::fromHex("0140643f00000000e4");
}

void TestBoardModel::replyFrames()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    CommandFrame frame{};
    // Each row must be exactly one frame long, nine bytes, for this copy into the frame array.
    std::copy(request.begin(), request.end(), frame.begin());
    BoardModel board;
    const ReplyFrame answer = board.answer(frame, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(answer.data()), FrameSize), reply);
}

void TestBoardModel::amaxDmaxSetsAccelerationAndDeceleration()
{
    BoardModel board;
    writeReg(board, Reg::AMAX_DMAX, 16777215, 0);
    QCOMPARE(readReg(board, Reg::A_MAX, 0), 16777215u);
    QCOMPARE(readReg(board, Reg::D_MAX, 0), 16777215u);
    QCOMPARE(readReg(board, Reg::AMAX_DMAX, 0), 16777215u);
    writeReg(board, Reg::A_MAX, 5, 0);
    QCOMPARE(readReg(board, Reg::A_MAX, 0), 5u);
    QCOMPARE(readReg(board, Reg::D_MAX, 0), 16777215u);
}

void TestBoardModel::stallThresholdAndStallValue()
{
    BoardModel board;
    writeReg(board, Reg::STALL_THRESH, 5, 0);
    QCOMPARE(board.stallThreshold(), 5u);
    QCOMPARE(readReg(board, Reg::STALL_VALUE, 0), 0u);
    writeReg(board, Reg::V_TARGET, 100000, 0);
    writeReg(board, Reg::MODE, BoardModel::Velocity, 0);
    const uint32_t moving = readReg(board, Reg::STALL_VALUE, 10);
    QVERIFY2(moving >= 1 && moving <= 7, QByteArray::number(moving));
    QCOMPARE(board.stallThreshold(), 5u);
}

void TestBoardModel::pidErrorIs25BitTwosComplement_data()
{
    QTest::addColumn<int>("xActual");
    QTest::addColumn<int>("xTarget");
    QTest::addColumn<uint>("raw");
    QTest::newRow("one step behind") << 0 << -1 << 0x1FFFFFFu;
    QTest::newRow("ahead by 60") << 100 << 40 << 0x1FFFFC4u;
    QTest::newRow("largest positive") << 0 << 16777215 << 0xFFFFFFu;
    QTest::newRow("most negative") << 0 << -16777216 << 0x1000000u;
    // Differences that do not fit in 32 bits still clip to the correct end instead of wrapping.
    QTest::newRow("clipped above") << Int32Min << Int32Max << 0xFFFFFFu;
    QTest::newRow("clipped below") << Int32Max << Int32Min << 0x1000000u;
}

void TestBoardModel::pidErrorIs25BitTwosComplement()
{
    QFETCH(int, xActual);
    QFETCH(int, xTarget);
    QFETCH(uint, raw);
    BoardModel board;
    // Hold mode keeps the motor still, so the written position stays put while PID_E is read.
    writeReg(board, Reg::MODE, BoardModel::Hold, 0);
    writeReg(board, Reg::X_ACTUAL, uint32_t(xActual), 0);
    writeReg(board, Reg::X_TARGET, uint32_t(xTarget), 0);
    QCOMPARE(readReg(board, Reg::PID_E, 0), raw);
}

void TestBoardModel::motion_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vTarget");
    QTest::addColumn<int>("xStart");
    QTest::addColumn<int>("xTarget");
    QTest::addColumn<uint>("startMs");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("v");
    QTest::addColumn<uint>("status");
    const int pos = BoardModel::Position, vel = BoardModel::Velocity, hold = BoardModel::Hold,
              reserved = BoardModel::Reserved;
    QTest::newRow("position on the way")
        << pos << 1000 << 0 << 0 << 1500 << 1000u << 500
        << 500 << 1000 << 0b010u;
    QTest::newRow("position arrives and stops")
        << pos << 1000 << 0 << 0 << 1500 << 1000u << 2000
        << 1500 << 0 << 0b101u;
    QTest::newRow("position backwards at |V_MAX|")
        << pos << -1000 << 0 << 0 << -1500 << 1000u << 500
        << -500 << -1000 << 0b010u;
    // Starting 256 ms before the 32-bit tick wraps, the read at tick 0x100 must count as 512 ms
    // later, not as a jump backwards: 512 steps.
    QTest::newRow("position across the tick wrap")
        << pos << 1000 << 0 << 0 << 1500 << 0xFFFFFF00u << 512
        << 512 << 1000 << 0b010u;
    // With V_MAX 0 the move never starts, so status has velocity zero but not target position
    // reached.
    QTest::newRow("position with V_MAX 0 stays")
        << pos << 0 << 0 << 0 << 100 << 1000u << 1000
        << 0 << 0 << 0b100u;
    // V_MAX -2^31 moves at 2^31 steps/s, so after 500 ms x is -2^31 + 2^30 = -2^30; V_ACTUAL
    // cannot hold +2^31 and reads Int32Max.
    QTest::newRow("position at V_MAX -2^31")
        << pos << Int32Min << 0 << Int32Min << Int32Max << 1000u << 500
        << -(1 << 30) << Int32Max << 0b010u;
    // Velocity mode runs at V_TARGET whatever X_TARGET is: -200 steps/s for 1.5 s is -300.
    QTest::newRow("velocity")
        << vel << 1000 << -200 << 0 << 1500 << 1000u << 1500
        << -300 << -200 << 0b010u;
    // 0b110 is velocity zero plus target velocity reached: V_TARGET 0 is met by standing still.
    QTest::newRow("velocity zero")
        << vel << 1000 << 0 << 10 << 1500 << 1000u << 1500
        << 10 << 0 << 0b110u;
    // Velocity mode does not need V_MAX, which is 0 here; position clamps at Int32Max instead of
    // wrapping, while V_ACTUAL still reads 1000.
    QTest::newRow("velocity stops at the end of the range")
        << vel << 0 << 1000 << Int32Max - 10 << 0 << 1000u << 1000
        << Int32Max << 1000 << 0b010u;
    // -2^31 steps/s for Int32Max ms, about 24.8 days of ticks, still ends clamped at Int32Min.
    QTest::newRow("fastest for longest")
        << vel << 0 << Int32Min << 0 << 0 << 1000u << Int32Max
        << Int32Min << Int32Min << 0b010u;
    QTest::newRow("hold")
        << hold << 1000 << 500 << 0 << 1500 << 1000u << 1000
        << 0 << 0 << 0b100u;
    // BoardModel::Reserved as the mode behaves like hold.
    QTest::newRow("reserved mode holds")
        << reserved << 1000 << 500 << 0 << 1500 << 1000u << 1000
        << 0 << 0 << 0b100u;
}

void TestBoardModel::motion()
{
    QFETCH(int, mode);
    QFETCH(int, vMax);
    QFETCH(int, vTarget);
    QFETCH(int, xStart);
    QFETCH(int, xTarget);
    QFETCH(uint, startMs);
    QFETCH(int, elapsedMs);
    QFETCH(int, x);
    QFETCH(int, v);
    QFETCH(uint, status);
    BoardModel board;
    // Every write is stamped startMs, so nothing moves until the read ticks.
    writeReg(board, Reg::X_ACTUAL, uint32_t(xStart), startMs);
    writeReg(board, Reg::X_TARGET, uint32_t(xTarget), startMs);
    writeReg(board, Reg::V_MAX, uint32_t(vMax), startMs);
    writeReg(board, Reg::V_TARGET, uint32_t(vTarget), startMs);
    writeReg(board, Reg::MODE, uint32_t(mode), startMs);
    // Unsigned addition lets the tick pass 2^32 and wrap, as the wraparound row needs.
    const uint32_t now = startMs + uint32_t(elapsedMs);
    QCOMPARE(int32_t(readReg(board, Reg::X_ACTUAL, now)), x);
    QCOMPARE(int32_t(readReg(board, Reg::V_ACTUAL, now)), v);
    QCOMPARE(readReg(board, Reg::STATUS, now), status);
}

void TestBoardModel::slowSpeedsKeepStepFractions()
{
    BoardModel board;
    writeReg(board, Reg::V_MAX, 3, 0);
    writeReg(board, Reg::X_TARGET, 100, 0);
    for (uint32_t ms = 1; ms < 1000; ++ms)
        readReg(board, Reg::X_ACTUAL, ms);
    QCOMPARE(readReg(board, Reg::X_ACTUAL, 1000), 3u);
}

void TestBoardModel::earlierTickMovesNothing()
{
    BoardModel board;
    writeReg(board, Reg::V_TARGET, 1000, 10000);
    writeReg(board, Reg::MODE, BoardModel::Velocity, 10000);
    QCOMPARE(readReg(board, Reg::X_ACTUAL, 10500), 500u);
    QCOMPARE(readReg(board, Reg::X_ACTUAL, 10400), 500u);
    QCOMPARE(readReg(board, Reg::X_ACTUAL, 10600), 600u);
}

void TestBoardModel::ramStartsAsSine()
{
    BoardModel board;
    QCOMPARE(board.ram(0), 2048);
    QCOMPARE(board.ram(2048), 4095);
    QCOMPARE(board.ram(4096), 2048);
    QCOMPARE(board.ram(6144), 1);
}

void TestBoardModel::ramWriteMasksValueAndWrapsIndex_data()
{
    QTest::addColumn<uint>("data");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("value");
    QTest::newRow("12-bit value") << 0x00050ABCu << 5 << 0xABC;
    QTest::newRow("bits 12..15 dropped") << 0x00051FFFu << 5 << 0xFFF;
    QTest::newRow("last entry") << 0x1FFF0123u << 8191 << 0x123;
    QTest::newRow("index wraps at 8192") << 0x20070456u << 7 << 0x456;
}

void TestBoardModel::ramWriteMasksValueAndWrapsIndex()
{
    QFETCH(uint, data);
    QFETCH(int, entry);
    QFETCH(int, value);
    BoardModel board;
    writeReg(board, Reg::RAM_ACCESS, data, 0);
    QCOMPARE(board.ram(entry), value);
}

void TestBoardModel::ramReadSequenceReturnsWhatWasWritten()
{
    BoardModel board;
    // Any 12-bit value per index will do; the mask keeps it within the RAM's width.
    const auto written = [](uint32_t entry) { return (entry * 2654435761u >> 20) & 0xFFF; };
    for (uint32_t n = 0; n < BoardModel::RamSize; ++n)
        writeReg(board, Reg::RAM_ACCESS, n << 16 | written(n), 0);

    // The program's read: entries 0..8191, then 8191 once more; reply k+1 carries entry k.
    QCOMPARE(readReg(board, Reg::RAM_ACCESS, 0, ramReadData(0)), 0u);
    for (uint32_t n = 1; n < BoardModel::RamSize; ++n)
        QCOMPARE(readReg(board, Reg::RAM_ACCESS, 0, ramReadData(n)), (n - 1) << 16 | written(n - 1));
    QCOMPARE(readReg(board, Reg::RAM_ACCESS, 0, ramReadData(8191)), 8191u << 16 | written(8191));
}

void TestBoardModel::anyNextTelegramCarriesTheDelayedRamAnswer()
{
    BoardModel board;
    board.setRam(10, 0x0AB);
    board.setRam(11, 0x0CD);
    readReg(board, Reg::RAM_ACCESS, 0, ramReadData(10));
    QCOMPARE(readReg(board, Reg::CHIP_VERSION, 0), 10u << 16 | 0x0AB);
    QCOMPARE(readReg(board, Reg::CHIP_VERSION, 0), BoardModel::ChipVersionWord);
    QCOMPARE(readReg(board, Reg::RAM_ACCESS, 0, ramReadData(11)), 0u); // nothing was pending
    QCOMPARE(writeReg(board, Reg::V_MAX, 7, 0), 11u << 16 | 0x0CD);
    // The write still takes effect although its reply carried the RAM answer.
    QCOMPARE(board.reg(Reg::V_MAX), 7u);
}

void TestBoardModel::rampFollowsTheTrapezoid_data()
{
    QTest::addColumn<int>("spacingMs"); // between reads
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("aMax");
    QTest::addColumn<int>("dMax");
    QTest::addColumn<double>("peak"); // worked out by hand
    // Worked: 3000 steps with A_MAX 4000, D_MAX 2000 and V_MAX 2000. Speeding up takes 0.5 s and
    // 500 steps, braking 1 s and 1000 steps, and cruising covers the other 1500 steps in 0.75 s,
    // so arrival is at 2.25 s.
    QTest::newRow("trapezoid, read every millisecond") << 1 << 3000 << 2000 << 4000 << 2000 << 2000.0;
    QTest::newRow("trapezoid, every 7 ms") << 7 << 3000 << 2000 << 4000 << 2000 << 2000.0;
    QTest::newRow("backwards, every 250 ms") << 250 << -3000 << -2000 << 4000 << 2000 << 2000.0;
    // A positive V_MAX on a backward move: only its size matters.
    QTest::newRow("backwards, once a second") << 1000 << -3000 << 2000 << 4000 << 2000 << 2000.0;
    // Too short to reach V_MAX: the peak v solves v²/(2·1000) + v²/(2·3000) = 2000, so v² = 3e6,
    // about 1732 steps/s.
    QTest::newRow("triangle, every 3 ms") << 3 << 2000 << 1000000 << 1000 << 3000 << std::sqrt(3e6);
}

void TestBoardModel::rampFollowsTheTrapezoid()
{
    QFETCH(int, spacingMs);
    QFETCH(int, way);
    QFETCH(int, vMax);
    QFETCH(int, aMax);
    QFETCH(int, dMax);
    QFETCH(double, peak);
    // Trapezoid gives the expected position offset, velocity and acceleration at any time t for
    // this way, peak and rates.
    const Trapezoid expected{double(way), peak, double(aMax), double(dMax)};
    const int32_t start = 500;
    const uint32_t startMs = 0xFFFFF000u; // the tick wraps on the way
    BoardModel board;
    writeReg(board, Reg::X_ACTUAL, uint32_t(start), startMs);
    writeReg(board, Reg::A_MAX, uint32_t(aMax), startMs);
    writeReg(board, Reg::D_MAX, uint32_t(dMax), startMs);
    writeReg(board, Reg::V_MAX, uint32_t(vMax), startMs);
    writeReg(board, Reg::X_TARGET, uint32_t(start + way), startMs);

    // Reads run two spacings past arrival so status after arrival is checked as well; the first
    // read comes one spacing in.
    const int endMs = int(std::ceil(expected.arrival() * 1000)) + 2 * spacingMs;
    for (int ms = spacingMs; ms <= endMs; ms += spacingMs) {
        const uint32_t now = startMs + uint32_t(ms);
        const double t = ms / 1000.0;
        const Trapezoid::Point want = expected.at(t);
        const int32_t x = readSigned(board, Reg::X_ACTUAL, now);
        const int32_t v = readSigned(board, Reg::V_ACTUAL, now);
        const int32_t a = readSigned(board, Reg::A_ACTUAL, now);
        const uint32_t status = readReg(board, Reg::STATUS, now);
        const QByteArray where = QStringLiteral("at %1 ms: X_ACTUAL %2 V_ACTUAL %3 A_ACTUAL %4 STATUS %5")
                                     .arg(ms)
                                     .arg(x)
                                     .arg(v)
                                     .arg(a)
                                     .arg(status)
                                     .toUtf8();
        // To the step: the nearest whole step and step/s.
        QVERIFY2(std::abs(x - (start + want.x)) <= 0.5 + 1e-6, where);
        QVERIFY2(std::abs(v - want.v) <= 0.5 + 1e-6, where);
        // Acceleration must match exactly, not to the half step.
        QVERIFY2(a == want.a, where);
        uint32_t bits = v == 0 ? BoardModel::StatusVelocityZero : 0;
        // Target velocity reached is expected whenever the speed equals |V_MAX|, whatever the sign
        // of V_MAX.
        if (std::abs(v) == std::abs(vMax))
            bits |= BoardModel::StatusTargetVelocityReached;
        // Target position reached is expected from the reference's arrival time on.
        if (t >= expected.arrival())
            bits |= BoardModel::StatusTargetPositionReached;
        QVERIFY2(status == bits, where);
    }
    // After the loop the position is exact and status is velocity zero plus target position
    // reached.
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, startMs + uint32_t(endMs)), start + way);
    QCOMPARE(readReg(board, Reg::STATUS, startMs + uint32_t(endMs)), 0b101u);
}

void TestBoardModel::targetChangedMidMoveKeepsTheVelocity()
{
    BoardModel board;
    writeReg(board, Reg::AMAX_DMAX, 1000, 0);
    writeReg(board, Reg::V_MAX, 1000, 0);
    writeReg(board, Reg::X_TARGET, 10000, 0);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 1000), 500);
    // Back to 0: the motor brakes from the 1000 steps/s it has, turns at 1000, comes back.
    writeReg(board, Reg::X_TARGET, 0, 1000);
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 1000), 1000);
    QCOMPARE(readSigned(board, Reg::A_ACTUAL, 1000), -1000);
    // One millisecond of braking at 1000 steps/s² takes one step/s off.
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 1001), 999);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 2000), 1000);
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 2000), 0);
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 3000), -1000);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 3999), 0);
    QCOMPARE(readReg(board, Reg::STATUS, 4000), 0b101u);
}

void TestBoardModel::encoderFollowsThroughEncConst_data()
{
    QTest::addColumn<uint>("encConst");
    QTest::addColumn<uint>("encMode");
    QTest::addColumn<int>("counts"); // for 1000 steps
    QTest::newRow("one count a step") << 65536u << 0u << 1000;
    QTest::newRow("half a count a step") << 32768u << 0u << 500;
    QTest::newRow("counting down") << uint32_t(-65536) << 0u << -1000;
    QTest::newRow("decimal divisor") << 10000u << BoardModel::EncDecimalDivisor << 1000;
    QTest::newRow("65536 with the decimal divisor") << 65536u << BoardModel::EncDecimalDivisor << 6554;
    QTest::newRow("ENC_CONST 0: no counts") << 0u << 0u << 0;
}

void TestBoardModel::encoderFollowsThroughEncConst()
{
    QFETCH(uint, encConst);
    QFETCH(uint, encMode);
    QFETCH(int, counts);
    BoardModel board;
    writeReg(board, Reg::ENC_MODE, encMode, 0);
    writeReg(board, Reg::ENC_CONST, encConst, 0);
    startSteadyMove(board, 1000, 0);
    // Halfway through the move, half of the counts.
    QCOMPARE(readSigned(board, Reg::X_ENC, 500), counts / 2);
    QCOMPARE(readSigned(board, Reg::X_ENC, 1000), counts);

    // Setting the count moves neither the motor nor its encoder; setting X_ENC sets it.
    writeReg(board, Reg::X_ACTUAL, 0, 1000);
    QCOMPARE(readSigned(board, Reg::X_ENC, 1000), counts);
    writeReg(board, Reg::X_ENC, 7, 1000);
    // X_ACTUAL went back to 0 with the target still 1000, so the motor runs another 1000 steps by
    // 2000 ms, adding counts to the 7 written into X_ENC.
    QCOMPARE(readSigned(board, Reg::X_ENC, 2000), 7 + counts);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 2000), 1000);
}

void TestBoardModel::stopSwitchesStopTheMotor_data()
{
    QTest::addColumn<uint>("switchMode");
    QTest::addColumn<bool>("right"); // the switch pressed; else the left one
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("xThen"); // 3 s after it was pressed at 1000 steps from the start
    // SWITCH_STATUS has a second bit besides the pressed switch's own only in the rows where the
    // switch stopped the motor.
    QTest::addColumn<uint>("switchStatus");
    const uint32_t left = BoardModel::SwitchLeftEnable, right = BoardModel::SwitchRightEnable,
                   soft = BoardModel::SwitchSoftStop;
    QTest::newRow("right, enabled: at once") << right << true << 10000 << 1000 << 0x22u;
    QTest::newRow("right, soft: with D_STOP") << (right | soft) << true << 10000 << 2000 << 0x22u;
    QTest::newRow("right, not enabled") << left << true << 10000 << 4000 << 0x02u;
    // A pressed left switch does not stop a move to the right, even when enabled.
    QTest::newRow("left, moving right") << (left | right) << false << 10000 << 4000 << 0x01u;
    QTest::newRow("left, moving left") << left << false << -10000 << -1000 << 0x11u;
}

void TestBoardModel::stopSwitchesStopTheMotor()
{
    QFETCH(uint, switchMode);
    QFETCH(bool, right);
    QFETCH(int, target);
    QFETCH(int, xThen);
    QFETCH(uint, switchStatus);
    BoardModel board;
    writeReg(board, Reg::SWITCH_MODE, switchMode, 0);
    writeReg(board, Reg::D_STOP, 500, 0);
    startSteadyMove(board, target, 0);
    board.advanceTo(1000);
    // Exactly one switch is pressed: the right one when the row says so, else the left.
    board.setStopSwitches(!right, right);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 4000), xThen);
    QCOMPARE(readReg(board, Reg::SWITCH_STATUS, 4000), switchStatus);
    // A switch stop does not count as arriving.
    QVERIFY(!(readReg(board, Reg::STATUS, 4000) & BoardModel::StatusTargetPositionReached));

    // Released, the switch holds nothing: the motor goes on to its target.
    board.setStopSwitches(false, false);
    // Released, the motor goes on from where it stopped and reaches its target well before 20000
    // ms.
    QCOMPARE(readReg(board, Reg::SWITCH_STATUS, 4000), 0u);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 20000), target);
    QCOMPARE(readReg(board, Reg::STATUS, 20000), 0b101u);
}

void TestBoardModel::stallStopsTheMotorUntilCleared()
{
    BoardModel board;
    startSteadyMove(board, 5000, 0);
    board.advanceTo(1000);
    board.setStalled(true);
    QCOMPARE(readReg(board, Reg::DRIVER_STATUS_FLAGS, 1000), BoardModel::DriverStall);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 2000), 1000);
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 2000), 0);
    // STALL_VALUE reads 0 while the motor is stopped.
    QCOMPARE(readReg(board, Reg::STALL_VALUE, 2000), 0u);
    QCOMPARE(readReg(board, Reg::STATUS, 2000), 0b100u);
    board.setStalled(false);
    QCOMPARE(readReg(board, Reg::DRIVER_STATUS_FLAGS, 2000), 0u);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 3000), 2000);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 10000), 5000);
}

void TestBoardModel::holdStopsWithDStop()
{
    BoardModel board;
    writeReg(board, Reg::V_TARGET, 1000, 0);
    writeReg(board, Reg::D_MAX, 100000, 0); // not the rate of a stop
    writeReg(board, Reg::D_STOP, 500, 0);
    writeReg(board, Reg::MODE, BoardModel::Velocity, 0);
    writeReg(board, Reg::MODE, BoardModel::Hold, 1000);
    QCOMPARE(readSigned(board, Reg::V_ACTUAL, 2000), 500);
    QCOMPARE(readSigned(board, Reg::A_ACTUAL, 2000), -500);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 3000), 2000);
    QCOMPARE(readReg(board, Reg::STATUS, 3000), 0b100u);
    QCOMPARE(readSigned(board, Reg::X_ACTUAL, 10000), 2000);
}

void TestBoardModel::motorAtRestStandsStill_data()
{
    // Raw MODE words; the row names say which motion each puts the motor in.
    QTest::addColumn<uint>("mode");
    QTest::newRow("position, on its target") << 0x100u;
    QTest::newRow("velocity 0") << 0x5Au;
    QTest::newRow("hold") << 0x03u;
}

void TestBoardModel::motorAtRestStandsStill()
{
    QFETCH(uint, mode);
    BoardModel board;
    // As the soak benchmark sets the board up: every register a value of its own, a stop
    // switch pressed and enabled, an encoder scale; then Send writes V_MAX again and again.
    for (uint8_t address : {Reg::A_MAX, Reg::D_MAX, Reg::D_STOP, Reg::X_ENC, Reg::ENC_CONST, Reg::SWITCH_MODE,
                            Reg::SWITCH_STATUS, Reg::DRIVER_STATUS_FLAGS})
        writeReg(board, address, 0x1000u * address + 0x5A, 0);
    writeReg(board, Reg::MODE, mode, 0);
    // Position and target are equal, so position mode has no way to go.
    writeReg(board, Reg::X_ACTUAL, 0x105A, 0);
    writeReg(board, Reg::X_TARGET, 0x105A, 0);
    const uint8_t watched[] = {Reg::X_ACTUAL, Reg::V_ACTUAL, Reg::A_ACTUAL, Reg::STATUS, Reg::X_ENC,
                               Reg::SWITCH_STATUS, Reg::PID_E};
    std::vector<uint32_t> first;
    for (uint8_t address : watched)
        first.push_back(board.reg(address));
    for (uint32_t ms = 5; ms <= 10000; ms += 5) {
        // V_MAX gets the tick's value, so it changes on every write; the watched registers must
        // not follow it.
        writeReg(board, Reg::V_MAX, ms, ms);
        for (size_t i = 0; i < std::size(watched); ++i)
            QCOMPARE(readReg(board, watched[i], ms), first[i]);
    }
}
