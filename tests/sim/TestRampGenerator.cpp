/*
 * Checks the ramp planner against motions worked out by hand. Each data function lists rows of
 * settings and expected figures. Its test function plans a ramp with PlanRamp from a given
 * position and velocity, then samples RampPlan::at at chosen times or every millisecond, comparing
 * position, velocity and sometimes acceleration. Moves from rest are checked against a Trapezoid
 * built from the same figures; the other tests are checked against probe points, arrival times and
 * rest points taken from the table.
 */
#include "Tests.h"

#include "Trapezoid.h"
#include "sim/RampGenerator.h"

#include <QTest>

#include <cmath>

// Lets RampSettings be a column type in the stops table.
Q_DECLARE_METATYPE(RampSettings)

namespace {

// Tolerance for values worked out in doubles along different paths.
constexpr double Close = 1e-6;

// The tolerance is relative to the expected value above 1 and absolute below it: expecting 10000
// allows 0.01, and expecting 0.5 allows 1e-6.
bool near(double actual, double expected)
{
    return std::abs(actual - expected) <= Close * std::max(1.0, std::abs(expected));
}

// Builds a failure message that shows the time, the position and velocity found, and the ones
// wanted, each to six decimals.
QByteArray describe(double t, const RampPoint &got, double x, double v)
{
    return QStringLiteral("at %1 s: x %2 v %3, expected x %4 v %5")
        .arg(t)
        .arg(got.x, 0, 'f', 6)
        .arg(got.v, 0, 'f', 6)
        .arg(x, 0, 'f', 6)
        .arg(v, 0, 'f', 6)
        .toUtf8();
}

// Gives settings for a position move to target; mode and the remaining fields keep their defaults.
RampSettings move(double target, double vMax, double aMax, double dMax)
{
    RampSettings settings;
    settings.xTarget = target;
    settings.vMax = vMax;
    settings.aMax = aMax;
    settings.dMax = dMax;
    return settings;
}

} // namespace

void TestRampGenerator::movesFromRest_data()
{
    QTest::addColumn<double>("way");
    QTest::addColumn<double>("vMax");
    QTest::addColumn<double>("aMax");
    QTest::addColumn<double>("dMax");
    QTest::addColumn<double>("peak");    // worked out by hand
    QTest::addColumn<double>("arrival"); // worked out by hand
    // Reaching 2000 at 4000 takes 0.5 s over 500 steps, and braking takes the same; the 2000 steps
    // cruised take 1 s, so 2.0 s in all. With dMax 2000, braking takes 1 s over 1000 steps and
    // cruising 1500 steps takes 0.75 s, giving 2.25 s.
    QTest::newRow("trapezoid") << 3000.0 << 2000.0 << 4000.0 << 4000.0 << 2000.0 << 2.0;
    QTest::newRow("trapezoid braking slower") << 3000.0 << 2000.0 << 4000.0 << 2000.0 << 2000.0 << 2.25;
    // A negative target and vMax are expected to give the same peak and timing as the forward row,
    // so only the size of vMax counts here.
    QTest::newRow("backwards") << -3000.0 << -2000.0 << 4000.0 << 2000.0 << 2000.0 << 2.25;
    // peak² = 2·1000/(2/1000) = 1e6, so the motor peaks at 1000, well under vMax; 1 s up plus 1 s
    // down gives 2.0 s.
    QTest::newRow("triangle") << 1000.0 << 10000.0 << 1000.0 << 1000.0 << 1000.0 << 2.0;
    // peak² = 2 way / (1/aMax + 1/dMax) = 3,000,000
    QTest::newRow("triangle braking harder") << 2000.0 << 1e6 << 1000.0 << 3000.0 << std::sqrt(3e6)
                                             << std::sqrt(3e6) / 1000 + std::sqrt(3e6) / 3000;
    // A rate of 0 is a jump. With aMax 0, 500 of the 1500 steps go to braking (1 s) and 1000 are
    // cruised (1 s). With both rates 0, all 1500 are cruised at 1000, taking 1.5 s.
    QTest::newRow("aMax 0 starts at full speed") << 1500.0 << 1000.0 << 0.0 << 1000.0 << 1000.0 << 2.0;
    QTest::newRow("dMax 0 stops dead") << 1500.0 << 1000.0 << 1000.0 << 0.0 << 1000.0 << 2.0;
    QTest::newRow("aMax and dMax 0") << 1500.0 << 1000.0 << 0.0 << 0.0 << 1000.0 << 1.5;
    // A single step with both rates at 1 is a triangle that peaks at 1 step/s and takes 1 s each
    // way.
    QTest::newRow("one step, slowly") << 1.0 << 3.0 << 1.0 << 1.0 << 1.0 << 2.0;
}

void TestRampGenerator::movesFromRest()
{
    QFETCH(double, way);
    QFETCH(double, vMax);
    QFETCH(double, aMax);
    QFETCH(double, dMax);
    QFETCH(double, peak);
    QFETCH(double, arrival);
    const Trapezoid expected{way, peak, aMax, dMax};
    // The table's arrival is checked against the Trapezoid first, so a mistyped row fails here
    // rather than as a fault of the planner.
    QVERIFY2(near(expected.arrival(), arrival), "the table's figures do not agree");

    const double start = 100; // anywhere
    const RampPlan plan = PlanRamp(start, 0, move(start + way, vMax, aMax, dMax));
    QVERIFY(plan.arrival());
    QVERIFY2(near(*plan.arrival(), arrival), QByteArray::number(*plan.arrival()));
    // Samples every millisecond through arrival and 100 ms beyond it, so the rest after arrival is
    // checked too.
    for (int ms = 0; ms <= int(arrival * 1000) + 100; ++ms) {
        const double t = ms / 1000.0;
        const RampPoint got = plan.at(t);
        const Trapezoid::Point want = expected.at(t);
        QVERIFY2(near(got.x, start + want.x) && near(got.v, want.v),
                 describe(t, got, start + want.x, want.v));
        QVERIFY2(near(got.a, want.a), describe(t, got, got.a, want.a));
    }
    // Exact comparison: at rest the plan must sit on the target with no rounding left over.
    QCOMPARE(plan.at(arrival + 1).x, start + way); // exactly on the target
    // No switch is set in these rows, so none may be reported as having stopped the move.
    QCOMPARE(plan.stoppedBySwitch(), 0);
}

void TestRampGenerator::movesFromMotion_data()
{
    QTest::addColumn<double>("v0");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("vMax");
    QTest::addColumn<double>("probeAt"); // s
    QTest::addColumn<double>("probeX");
    QTest::addColumn<double>("probeV");
    QTest::addColumn<double>("arrival");
    // From x = 0, with aMax = dMax = 1000.
    QTest::newRow("moving away: stops, then a triangle back")
        << -1000.0 << 500.0 << 1000.0 << 1.0 << -500.0 << 0.0 << 3.0;
    // Braking from 2000 at 1000 needs 2000 steps, twice the way. The motor therefore rests at 2000
    // after 2 s, then returns 1000 steps in a triangle that peaks at 1000 and takes 2 s more.
    QTest::newRow("too fast to stop on it: overshoots and comes back")
        << 2000.0 << 1000.0 << 2000.0 << 2.0 << 2000.0 << 0.0 << 4.0;
    // Braking from 3000 to 1000 takes 2 s over 4000 steps. Of the 6000 steps left, 500 go to the
    // final 1 s stop and 5500 are cruised in 5.5 s, so arrival is at 8.5 s.
    QTest::newRow("faster than V_MAX: brakes to it first")
        << 3000.0 << 10000.0 << 1000.0 << 2.0 << 4000.0 << 1000.0 << 8.5;
    QTest::newRow("on the way: speeds up from where it is")
        << 1000.0 << 3500.0 << 2000.0 << 1.0 << 1500.0 << 2000.0 << 3.0;
    // Braking from 1000 ends at 500 after 1 s. The 500 steps back peak at sqrt(5e5) ≈ 707, which
    // takes sqrt(0.5) s each way.
    QTest::newRow("on the target but moving") << 1000.0 << 0.0 << 1000.0 << 1.0 << 500.0 << 0.0
                                              << 1 + 2 * std::sqrt(0.5);
}

void TestRampGenerator::movesFromMotion()
{
    QFETCH(double, v0);
    QFETCH(double, target);
    QFETCH(double, vMax);
    QFETCH(double, probeAt);
    QFETCH(double, probeX);
    QFETCH(double, probeV);
    QFETCH(double, arrival);
    const RampPlan plan = PlanRamp(0, v0, move(target, vMax, 1000, 1000));
    const RampPoint probe = plan.at(probeAt);
    QVERIFY2(near(probe.x, probeX) && near(probe.v, probeV), describe(probeAt, probe, probeX, probeV));
    QVERIFY(plan.arrival());
    QVERIFY2(near(*plan.arrival(), arrival), QByteArray::number(*plan.arrival()));
    QCOMPARE(plan.at(arrival + 1).x, target);
    // No jumps: rates of 1000 steps/s² move the velocity by at most 1 step/s a millisecond.
    double v = v0;
    // Starts from v0 and steps up to one millisecond past arrival. No sample may exceed the larger
    // of the starting speed and vMax, so the only speed above vMax allowed is the one the motor
    // starts with.
    for (int ms = 1; ms <= int(arrival * 1000) + 1; ++ms) {
        const RampPoint now = plan.at(ms / 1000.0);
        QVERIFY2(std::abs(now.v - v) <= 1 + Close, describe(ms / 1000.0, now, now.x, v));
        QVERIFY(std::abs(now.v) <= std::max(std::abs(v0), vMax));
        v = now.v;
    }
}

void TestRampGenerator::velocityRamps_data()
{
    QTest::addColumn<double>("v0");
    QTest::addColumn<double>("vTarget");
    QTest::addColumn<double>("aMax");
    QTest::addColumn<double>("dMax");
    QTest::addColumn<double>("reachedAt");
    QTest::addColumn<double>("xThen"); // from x = 0
    QTest::newRow("speeds up with aMax") << 0.0 << 1000.0 << 500.0 << 1.0 << 2.0 << 1000.0;
    QTest::newRow("slows down with dMax") << 1000.0 << 200.0 << 1.0 << 400.0 << 2.0 << 1200.0;
    // Slowing toward rest uses dMax and speeding away from it uses aMax. Braking at 1000 takes 1 s
    // and reaches x = 500; reaching -1000 at 500 takes 2 s over -1000 steps, so x = -500 at 3 s.
    QTest::newRow("reverses through rest") << 1000.0 << -1000.0 << 500.0 << 1000.0 << 3.0 << -500.0;
    QTest::newRow("faster backwards") << -1000.0 << -3000.0 << 1000.0 << 1.0 << 2.0 << -4000.0;
    QTest::newRow("to rest") << -600.0 << 0.0 << 1.0 << 300.0 << 2.0 << -600.0;
    QTest::newRow("aMax 0: at once") << 0.0 << 1000.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("already there") << 500.0 << 500.0 << 1.0 << 1.0 << 0.0 << 0.0;
}

void TestRampGenerator::velocityRamps()
{
    QFETCH(double, v0);
    QFETCH(double, vTarget);
    QFETCH(double, aMax);
    QFETCH(double, dMax);
    QFETCH(double, reachedAt);
    QFETCH(double, xThen);
    RampSettings settings;
    settings.mode = RampSettings::Mode::Velocity;
    settings.vTarget = vTarget;
    settings.vMax = 1; // only position mode keeps to it
    settings.aMax = aMax;
    settings.dMax = dMax;
    const RampPlan plan = PlanRamp(0, v0, settings);
    // One millisecond before reachedAt the velocity must still differ from the target, so the ramp
    // cannot finish early; rows that jump at 0 skip this check.
    if (reachedAt > 0) {
        const RampPoint before = plan.at(reachedAt - 0.001);
        QVERIFY2(!near(before.v, vTarget), describe(reachedAt - 0.001, before, before.x, vTarget));
    }
    const RampPoint reached = plan.at(reachedAt);
    QVERIFY2(near(reached.x, xThen) && near(reached.v, vTarget),
             describe(reachedAt, reached, xThen, vTarget));
    // A second later the motor has cruised vTarget more steps with no acceleration.
    const RampPoint later = plan.at(reachedAt + 1);
    QVERIFY2(near(later.x, xThen + vTarget) && near(later.v, vTarget) && later.a == 0,
             describe(reachedAt + 1, later, xThen + vTarget, vTarget));
    // Velocity ramps have no arrival.
    QVERIFY(!plan.arrival());
}

void TestRampGenerator::stops_data()
{
    QTest::addColumn<RampSettings>("settings");
    QTest::addColumn<double>("restAt"); // s, for a motor at x = 0 moving at 1000 steps/s; -1 never
    QTest::addColumn<double>("restX");
    QTest::addColumn<int>("stoppedBySwitch");
    RampSettings hold;
    hold.mode = RampSettings::Mode::Stop;
    hold.dStop = 250;
    hold.dMax = 1; // not the rate of a stop
    // From 1000, braking at dStop 250 takes 4 s over 2000 steps; dMax plays no part.
    QTest::newRow("stop mode brakes with dStop") << hold << 4.0 << 2000.0 << 0;
    hold.dStop = 0;
    QTest::newRow("stop mode with dStop 0: at once") << hold << 0.0 << 0.0 << 0;

    RampSettings run;
    run.mode = RampSettings::Mode::Velocity;
    run.vTarget = 1000;
    run.dStop = 500;
    run.stopRight = true;
    // stopRight halts a motor moving right at once, and the plan reports switch 1. With softStop
    // set, it brakes at dStop 500 instead, taking 2 s over 1000 steps.
    QTest::newRow("into a stop switch: at once") << run << 0.0 << 0.0 << 1;
    run.softStop = true;
    QTest::newRow("into a stop switch, soft: with dStop") << run << 2.0 << 1000.0 << 1;
    run.stopRight = false;
    run.stopLeft = true;
    // A left switch does not stop a motor moving right, so after 10 s it is still running at 1000.
    QTest::newRow("away from a stop switch") << run << -1.0 << 0.0 << 0;
    run.vTarget = -1000;
    run.dMax = 1000;
    // Asking for -1000 toward the active left switch brakes at dMax rather than dStop, reaching
    // rest at 500 after 1 s; the motor stays there and the switch reported is -1.
    QTest::newRow("a velocity into a stop switch: brakes with dMax, stays")
        << run << 1.0 << 500.0 << -1;

    // With aMax 0 and the left switch set, a target behind the switch gives the same 1 s, 500-step
    // braking at dMax.
    RampSettings toTarget = move(-5000, 1000, 0, 1000);
    toTarget.stopLeft = true;
    QTest::newRow("a target beyond a stop switch: brakes with dMax, stays") << toTarget << 1.0 << 500.0 << -1;
    toTarget.stopLeft = false;
    // A stalled motor comes to rest at once and no switch is reported.
    toTarget.stalled = true;
    QTest::newRow("stalled") << toTarget << 0.0 << 0.0 << 0;
}

void TestRampGenerator::stops()
{
    QFETCH(RampSettings, settings);
    QFETCH(double, restAt);
    QFETCH(double, restX);
    QFETCH(int, stoppedBySwitch);
    // Every row starts at x = 0, moving right at 1000 steps/s.
    const RampPlan plan = PlanRamp(0, 1000, settings);
    QCOMPARE(plan.stoppedBySwitch(), stoppedBySwitch);
    if (restAt < 0) { // never stopped
        const RampPoint later = plan.at(10);
        QVERIFY2(near(later.x, 10000) && near(later.v, 1000), describe(10, later, 10000, 1000));
        return;
    }
    // Just before rest the motor must still be moving forward.
    if (restAt > 0)
        QVERIFY(plan.at(restAt - 0.001).v > 0);
    const RampPoint rest = plan.at(restAt);
    QVERIFY2(near(rest.x, restX) && rest.v == 0, describe(restAt, rest, restX, 0));
    // Ten seconds later it has not moved, and none of these plans reports an arrival.
    QCOMPARE(plan.at(restAt + 10).x, rest.x);
    QVERIFY(!plan.arrival());
}
