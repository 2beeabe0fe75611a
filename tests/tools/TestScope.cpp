#include "FakeBoard.h"
#include "FakeClock.h"
#include "FakePort.h"
#include "ModalHelper.h"
#include "ScopeTests.h"

#include "registers/RegisterMap.h"
#include "tools/Capture.h"
#include "tools/SampleRing.h"
#include "tools/ScopeChannels.h"
#include "tools/ScopeCsv.h"
#include "tools/ui/ScopeCursorItems.h"
#include "tools/ScopeCursors.h"
#include "tools/ui/ScopeWindow.h"
#include "tools/StepResponse.h"
#include "widgets/KRVLMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>
#include <numbers>

Q_DECLARE_METATYPE(std::vector<StepPoint>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

QList<double> ringTimes(const SampleRing &ring)
{
    QList<double> times;
    for (int i = 0; i < ring.size(); ++i)
        times << ring.at(i).timeMs;
    return times;
}

// The board link over an in-memory port. Each request is answered at once (unless told
// otherwise) with a word made of bit 24, its address and its number among the requests, and the
// capture's clock moves on by 1 ms while the board answers. The link's own clock runs fast, so
// a reply that never comes is given up at once.
struct CaptureRig {
    FakePort port;
    FakeClock linkClock;
    BoardLink link{port, linkClock};
    QTimer fast;
    double nowMs = 0;
    QList<uint8_t> requested; // address bytes, in order
    int silentAt = -1;        // the request that gets no reply
    int refuseAt = -1;        // the request answered with status 99
    int closeAt = -1;         // the request under which the port is closed

    CaptureRig()
    {
        port.opened = true;
        link.connectionOpened();
        port.responder = [this](const QByteArray &request) {
            const int n = int(requested.size());
            requested << uint8_t(request[3]);
            nowMs += 1;
            if (n == closeAt)
                link.connectionClosed();
            if (n == silentAt || n == closeAt)
                return QByteArray();
            const uint32_t word = 1u << 24 | uint32_t(uint8_t(request[3])) << 8 | uint32_t(n);
            return replyTo(request, word, n == refuseAt ? 99 : 100);
        };
        QObject::connect(&fast, &QTimer::timeout, [this] { linkClock.t += 400; });
        fast.start(1);
    }

    struct Taken {
        int channel;
        double timeMs;
        int64_t value;
    };
    QList<Taken> taken;

    CaptureResult run(std::vector<uint8_t> addresses, double durationMs,
                      std::function<bool()> stop = [] { return false; })
    {
        const auto keep = [this](int channel, double timeMs, int64_t value) {
            taken << Taken{channel, timeMs, value};
        };
        const auto now = [this] { return nowMs; };
        LinkTask<CaptureResult> capture = RunCapture(link, addresses, durationMs, now, keep, stop);
        bool over = false;
        capture.start([&over] { over = true; });
        if (!QTest::qWaitFor([&over] { return over; }, 10000))
            qFatal("a capture did not end");
        return capture.result();
    }
};

// The first channel row whose name is name.
int rowOf(const ScopeWindow &scope, const QString &name)
{
    for (int row = 0; row < scope.ScopeChannelList->rowCount(); ++row)
        if (scope.ScopeChannelList->item(row, 0)->text() == name)
            return row;
    return -1;
}

// Clicks an export button and saves to path in the file dialog it opens.
void exportTo(QPushButton *button, const QString &path)
{
    const auto watch = onNextModal([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own accept, as its Save button
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

void TestScope::ringKeepsNewestInOrder_data()
{
    QTest::addColumn<int>("appended");
    QTest::addColumn<QList<double>>("kept");
    QTest::newRow("none") << 0 << QList<double>{};
    QTest::newRow("below capacity") << 3 << QList<double>{0, 1, 2};
    QTest::newRow("exactly full") << 4 << QList<double>{0, 1, 2, 3};
    QTest::newRow("one over") << 5 << QList<double>{1, 2, 3, 4};
    QTest::newRow("wrapped twice and a bit") << 10 << QList<double>{6, 7, 8, 9};
}

void TestScope::ringKeepsNewestInOrder()
{
    QFETCH(int, appended);
    QFETCH(QList<double>, kept);
    SampleRing ring(4);
    for (int i = 0; i < appended; ++i)
        ring.append(i, i * 10);
    QCOMPARE(ring.size(), int(kept.size()));
    QCOMPARE(ringTimes(ring), kept);
    for (int i = 0; i < ring.size(); ++i)
        QCOMPARE(ring.at(i).value, int64_t(kept[i] * 10));
    QCOMPARE(ring.appended(), uint64_t(appended));
    ring.clear();
    QCOMPARE(ring.size(), 0);
    QCOMPARE(ring.appended(), 0u);
    ring.append(99, 1);
    QCOMPARE(ringTimes(ring), QList<double>{99});
}

void TestScope::ringFindsSampleAtTime()
{
    SampleRing ring(5);
    for (int i = 0; i < 8; ++i) // keeps times 30..70, stored across the wrap
        ring.append(i * 10, i);
    QCOMPARE(ring.lastAtOrBefore(29.9), -1);
    QCOMPARE(ring.lastAtOrBefore(30), 0);
    QCOMPARE(ring.lastAtOrBefore(55), 2);
    QCOMPARE(ring.at(ring.lastAtOrBefore(60)).value, 6);
    QCOMPARE(ring.lastAtOrBefore(1e9), 4);
    QCOMPARE(SampleRing(5).lastAtOrBefore(0), -1);
}

void TestScope::defaultChannelsAreThePollsNumbers()
{
    const ScopeChannels channels;
    QStringList names;
    for (int i = 0; i < channels.count(); ++i)
        names << channels.at(i).name;
    // Not MODE, STATUS, the switch, sequencer, driver and interrupt bits, the version, nor
    // ENC_STATUS, which the poll reads only on request.
    QCOMPARE(names, QStringList({"X_ACTUAL", "V_ACTUAL", "A_ACTUAL", "X_ENC", "ENC_LATCH", "X_LATCH",
                                 "VENC_US_POS", "PID_E", "PID_V_ACTUAL", "MICROSTEP_ADDR", "STALL_VALUE"}));
    QCOMPARE(channels.shownAddresses(), (std::vector<uint8_t>{Reg::X_ACTUAL, Reg::V_ACTUAL}));
    QSet<uint32_t> colours;
    for (int i = 0; i < channels.count(); ++i)
        colours << channels.at(i).rgb;
    QCOMPARE(colours.size(), channels.count());
}

void TestScope::addChannel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("added");
    QTest::newRow("name in any case") << "mode" << QString() << "MODE";
    QTest::newRow("address") << "0x03" << QString() << "V_MAX";
    QTest::newRow("already there") << "x_actual" << "X_ACTUAL is already a channel" << QString();
    QTest::newRow("read as STALL_VALUE") << "STALL_THRESH" << "STALL_VALUE is already a channel" << QString();
    QTest::newRow("no read address") << "AMAX_DMAX" << "AMAX_DMAX has no read address; read A_MAX and D_MAX"
                                     << QString();
    QTest::newRow("RAM port") << "RAM_ACCESS" << "RAM_ACCESS is the sine-wave RAM's port; use \"ram read\""
                              << QString();
    QTest::newRow("unknown") << "V_NONE" << "V_NONE is no register" << QString();
}

void TestScope::addChannel()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, added);
    ScopeChannels channels;
    const int before = channels.count();
    QCOMPARE(channels.add(text), error);
    QCOMPARE(channels.count(), before + (added.isEmpty() ? 0 : 1));
    if (added.isEmpty())
        return;
    const ScopeChannel &channel = channels.at(before);
    QCOMPARE(channel.name, added);
    QVERIFY(channel.shown);
    QCOMPARE(channels.shownAddresses().back(), channel.address);
    QVERIFY(!channels.addableNames().contains(added));
    QVERIFY(ScopeChannels().addableNames().contains(added));
}

void TestScope::scaleFactors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scale"); // 0: refused
    QTest::newRow("whole") << "2" << 2.0;
    QTest::newRow("fraction") << "0.001" << 0.001;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("negative, spaces") << " -2.5 " << -2.5;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("decimal comma") << "1,5" << 0.0;
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("infinite") << "inf" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestScope::scaleFactors()
{
    QFETCH(QString, text);
    QFETCH(double, scale);
    const std::optional<double> read = ReadScaleFactor(text);
    QCOMPARE(read.value_or(0), scale);
    if (read)
        QCOMPARE(ReadScaleFactor(ScaleFactorText(*read)), read);
}

void TestScope::cursorReadout()
{
    QCOMPARE(CursorReadout(1234.5678, {{"X_ACTUAL", -5}, {"V_ACTUAL", std::nullopt}}),
             QStringLiteral("t = 1.235 s   X_ACTUAL = -5   V_ACTUAL = \u2013"));
}

void TestScope::captureReadsRoundRobinUntilItsLength()
{
    CaptureRig rig;
    // PID_E's bit 24 is its sign, as the poll reads it; the other registers are 32-bit numbers.
    const CaptureResult result = rig.run({Reg::X_ACTUAL, Reg::PID_E, Reg::V_ACTUAL}, 8);
    QCOMPARE(int(result.end), int(CaptureResult::End::Complete));
    // Eight exchanges: the eighth reply comes at 8 ms, the length, and is not kept.
    QCOMPARE(rig.requested, (QList<uint8_t>{0x01, 0x28, 0x02, 0x01, 0x28, 0x02, 0x01, 0x28}));
    QCOMPARE(result.samples, 7);
    QCOMPARE(rig.taken.size(), 7);
    for (int n = 0; n < rig.taken.size(); ++n) {
        QCOMPARE(rig.taken[n].channel, n % 3);
        QCOMPARE(rig.taken[n].timeMs, double(n + 1)); // stamped when the reply was taken
    }
    QCOMPARE(rig.taken[0].value, int64_t(0x01000100));
    QCOMPARE(rig.taken[1].value, int64_t(0x01002801) - 0x2000000);
    QCOMPARE(rig.taken[5].value, int64_t(0x01000205));

    CaptureRig none;
    QCOMPARE(int(none.run({}, 8).end), int(CaptureResult::End::Complete));
    QVERIFY(none.requested.isEmpty());
}

void TestScope::captureEnds_data()
{
    QTest::addColumn<int>("stopAfter"); // samples taken when the caller asks to stop; -1 never
    QTest::addColumn<int>("silentAt");
    QTest::addColumn<int>("refuseAt");
    QTest::addColumn<int>("closeAt");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("failedExchange");
    QTest::addColumn<int>("failedChannel");
    QTest::addColumn<QString>("failure");
    using E = CaptureResult::End;
    QTest::newRow("stop asked") << 4 << -1 << -1 << -1 << int(E::Stopped) << 4 << -1 << -1 << QString();
    QTest::newRow("no reply") << -1 << 5 << -1 << -1 << int(E::Failed) << 5 << 5 << 2
                              << "no reply within 1000 ms";
    QTest::newRow("status 99") << -1 << -1 << 3 << -1 << int(E::Failed) << 3 << 3 << 0
                               << "status 99 instead of 100";
    QTest::newRow("port closed") << -1 << -1 << -1 << 4 << int(E::Aborted) << 4 << 4 << 1
                                 << "the port was closed";
}

void TestScope::captureEnds()
{
    QFETCH(int, stopAfter);
    QFETCH(int, silentAt);
    QFETCH(int, refuseAt);
    QFETCH(int, closeAt);
    QFETCH(int, end);
    QFETCH(int, samples);
    QFETCH(int, failedExchange);
    QFETCH(int, failedChannel);
    QFETCH(QString, failure);
    CaptureRig rig;
    rig.silentAt = silentAt;
    rig.refuseAt = refuseAt;
    rig.closeAt = closeAt;
    const auto stop = [&] { return rig.taken.size() == stopAfter; };
    const CaptureResult result = rig.run({Reg::X_ACTUAL, Reg::V_ACTUAL, Reg::A_ACTUAL}, 1e9, stop);
    QCOMPARE(int(result.end), end);
    QCOMPARE(result.samples, samples);
    QCOMPARE(rig.taken.size(), samples);
    QCOMPARE(rig.requested.size(), samples + (end == int(CaptureResult::End::Stopped) ? 0 : 1));
    QCOMPARE(result.failedExchange, failedExchange);
    QCOMPARE(result.failedChannel, failedChannel);
    QCOMPARE(CarriedOutFailureText(result.failure), failure);
}

// On a board that fills nothing, a reply doubled or held back from one channel's read can come
// first for the next channel's: such a sample is left out, never shown under the wrong channel.
void TestScope::captureLeavesOutDoubtfulSamples()
{
    FakeBoard board(BoardModel::Unfilled);
    BoardLink link(board.port, board.clock);
    board.link = &link;
    link.connectionOpened();
    board.model.setReg(Reg::X_TARGET, 1111);
    board.model.setReg(Reg::X_ACTUAL, 1111);
    // From the tenth read on, every fifth reply comes after the one before it comes again.
    for (int request = 10; request < 200; request += 5)
        board.faults[request] = "S";
    QList<std::pair<int, int64_t>> samples;
    const CaptureResult result = board.run(RunCapture(
        link, {Reg::X_ACTUAL, Reg::CHIP_VERSION}, 150, [&board] { return double(board.clock.t); },
        [&samples](int channel, double, int64_t value) { samples << std::pair{channel, value}; }, [] { return false; }));
    QCOMPARE(int(result.end), int(CaptureResult::End::Complete));
    QVERIFY(result.doubtful > 0);
    QVERIFY(samples.size() > 20);
    for (const auto &[channel, value] : samples)
        QCOMPARE(value, channel == 0 ? int64_t(1111) : int64_t(BoardModel::ChipVersionWord));
}

void TestScope::csvRowsPerTimeStamp()
{
    SampleRing x;
    x.append(0, 5);
    x.append(1.5, 6);
    x.append(2, 8);
    x.append(2, 9); // two readings within one tick: the later stands
    x.append(3.0004, 7);
    SampleRing v;
    v.append(0.75, -1);
    v.append(1.5, -2);
    SampleRing empty;
    // Each channel holds its last reading until its next; before its first, it is empty.
    QCOMPARE(ScopeCsv({{"X_ACTUAL", &x}, {"V_ACTUAL", &v}, {"PID_E", &empty}}, {"source: capture"}),
             QByteArray("# source: capture\n"
                        "time_ms,X_ACTUAL,V_ACTUAL,PID_E\n"
                        "0.000,5,,\n"
                        "0.750,5,-1,\n"
                        "1.500,6,-2,\n"
                        "2.000,9,-2,\n"
                        "3.000,7,-2,\n"));
    QCOMPARE(ScopeCsv({{"X_ACTUAL", &empty}}), QByteArray("time_ms,X_ACTUAL\n"));
}

namespace {

// A response sampled every stepMs from fromMs to toMs.
template <typename Curve>
std::vector<StepPoint> sampled(double fromMs, double toMs, double stepMs, Curve curve)
{
    std::vector<StepPoint> points;
    for (double t = fromMs; t <= toMs + 1e-9; t += stepMs)
        points.push_back({t, curve(t)});
    return points;
}

// A ramp from `from` at time 0 to `to` at endMs, flat before and after.
std::vector<StepPoint> ramp(double from, double to, double endMs, double lastMs)
{
    return sampled(-10, lastMs, 0.5, [=](double t) { return from + (to - from) * std::clamp(t / endMs, 0.0, 1.0); });
}

} // namespace

void TestScope::stepFigures_data()
{
    QTest::addColumn<std::vector<StepPoint>>("samples");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("band");
    QTest::addColumn<std::optional<double>>("rise");
    QTest::addColumn<double>("overshoot");
    QTest::addColumn<std::optional<double>>("settling");
    QTest::addColumn<double>("finalError");
    QTest::addColumn<double>("tolerance"); // of the times, ms

    // First order, tau = 100 ms: rise tau ln 9, settling tau ln 50 (2 %) or tau ln 20 (5 %).
    const double tau = 100;
    const auto firstOrder = sampled(0, 1000, 0.1, [tau](double t) { return 10000 * (1 - std::exp(-t / tau)); });
    const double left = -10000 * std::exp(-1000 / tau);
    QTest::newRow("first order") << firstOrder << 10000.0 << 2.0 << std::optional(tau * std::log(9.0)) << 0.0
                                 << std::optional(tau * std::log(50.0)) << left << 0.01;
    QTest::newRow("first order, 5 % band") << firstOrder << 10000.0 << 5.0 << std::optional(tau * std::log(9.0)) << 0.0
                                           << std::optional(tau * std::log(20.0)) << left << 0.01;
    // A move at constant speed from 200 to 1200 in 500 ms: 10 % at 50 ms, 90 % at 450 ms, in the
    // band from 490 ms.
    QTest::newRow("ramp") << ramp(200, 1200, 500, 800) << 1200.0 << 2.0 << std::optional(400.0) << 0.0
                          << std::optional(490.0) << 0.0 << 1e-6;
    // Downwards, stopping 3 short of the target.
    QTest::newRow("ramp down, short") << ramp(0, -997, 498.5, 800) << -1000.0 << 2.0 << std::optional(400.0) << 0.0
                                      << std::optional(490.0) << 3.0 << 1e-6;
    // Halfway by the capture's end: no rise time, not settled.
    QTest::newRow("not there yet") << ramp(0, 1000, 1000, 500) << 1000.0 << 2.0 << std::optional<double>() << 0.0
                                   << std::optional<double>() << -500.0 << 1e-6;
    // A short move and a wide band: 991 at 1 ms, 999 at 9 ms, within 0.5 of the target from 9.5 ms.
    QTest::newRow("short move, 5 % band") << ramp(990, 1000, 10, 50) << 1000.0 << 5.0 << std::optional(8.0) << 0.0
                                          << std::optional(9.5) << 0.0 << 1e-6;
}

void TestScope::stepFigures()
{
    QFETCH(std::vector<StepPoint>, samples);
    QFETCH(double, target);
    QFETCH(double, band);
    QFETCH(std::optional<double>, rise);
    QFETCH(double, overshoot);
    QFETCH(std::optional<double>, settling);
    QFETCH(double, finalError);
    QFETCH(double, tolerance);
    const std::optional<StepFigures> figures = StepResponse(samples, 0, target, band);
    QVERIFY(figures);
    const auto near = [tolerance](std::optional<double> got, std::optional<double> want) {
        return got.has_value() == want.has_value() && (!got || std::abs(*got - *want) <= tolerance);
    };
    QVERIFY2(near(figures->riseTimeMs, rise), qPrintable(QString::number(figures->riseTimeMs.value_or(-1))));
    QVERIFY2(std::abs(figures->overshootPercent - overshoot) < 0.01, qPrintable(QString::number(figures->overshootPercent)));
    QVERIFY2(near(figures->settlingTimeMs, settling), qPrintable(QString::number(figures->settlingTimeMs.value_or(-1))));
    QVERIFY2(std::abs(figures->finalError - finalError) < 0.01, qPrintable(QString::number(figures->finalError)));
}

void TestScope::stepFiguresEdges()
{
    // A damped oscillation, damping 0.3: overshoot exp(-pi z / sqrt(1 - z^2)) = 37.2 %.
    const double zeta = 0.3;
    const double omega = 2 * std::numbers::pi * 5 / 1000; // 5 Hz, per ms
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const auto oscillation = sampled(0, 3000, 0.1, [=](double t) {
        const double phase = std::cos(damped * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(damped * t);
        return 1000 * (1 - std::exp(-zeta * omega * t) * phase);
    });
    const std::optional<StepFigures> swinging = StepResponse(oscillation, 0, 1000, 2);
    QVERIFY(swinging);
    QVERIFY2(std::abs(swinging->overshootPercent - 100 * std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta)))
                 < 0.01,
             qPrintable(QString::number(swinging->overshootPercent)));
    // Its swings shrink into the band long before the end: settled, and rising first.
    QVERIFY(swinging->settlingTimeMs && *swinging->settlingTimeMs < 1000);
    QVERIFY(swinging->riseTimeMs && *swinging->riseTimeMs < 100);

    // The step starts at the last sample at or before its start: from 100, not from 0.
    const std::vector<StepPoint> late{{-20, 0}, {-5, 100}, {10, 150}, {20, 200}};
    const std::optional<StepFigures> figures = StepResponse(late, 0, 200, 2);
    QVERIFY(figures);
    QCOMPARE(figures->initial, 100.0);
    QCOMPARE(*figures->riseTimeMs, 20.0); // 110 at -2 ms, 190 at 18 ms
    QCOMPARE(*figures->settlingTimeMs, 19.6); // 198 at 19.6 ms
    // Nothing to measure: no sample from the start on, or no step.
    QVERIFY(!StepResponse(late, 30, 200, 2));
    QVERIFY(!StepResponse(late, 0, 100, 2));
    QVERIFY(!StepResponse({}, 0, 100, 2));
    // A swing out of the band after it had entered it puts the settling time after the swing.
    const std::vector<StepPoint> swing{{0, 0}, {10, 1000}, {20, 1000}, {30, 1100}, {40, 1000}, {50, 1000}};
    QCOMPARE(*StepResponse(swing, 0, 1000, 2)->settlingTimeMs, 38.0);
    QCOMPARE(StepResponse(swing, 0, 1000, 2)->overshootPercent, 10.0);

    StepFigures shown;
    shown.riseTimeMs = 312.44;
    shown.overshootPercent = 1.26;
    shown.settlingTimeMs = 498.06;
    shown.finalError = -3;
    QCOMPARE(StepFiguresLines(shown, 2), (QStringList{"rise time (10-90 %): 312.4 ms", "overshoot: 1.3 %",
                                                      "settling time (\u00B12 %): 498.1 ms", "final error: -3"}));
    shown.riseTimeMs.reset();
    shown.settlingTimeMs.reset();
    QCOMPARE(StepFiguresLines(shown, 0.5)[0], QStringLiteral("rise time (10-90 %): not reached"));
    QCOMPARE(StepFiguresLines(shown, 0.5)[2], QStringLiteral("settling time (\u00B10.5 %): not settled"));
    QCOMPARE(StepChannelFor(Reg::X_TARGET), std::optional<uint8_t>(Reg::X_ACTUAL));
    QCOMPARE(StepChannelFor(Reg::V_TARGET), std::optional<uint8_t>(Reg::V_ACTUAL));
    QVERIFY(!StepChannelFor(Reg::PID_P));
}

void TestScope::cursorPair()
{
    SampleRing x;
    x.append(10, 100);
    x.append(20, 250);
    x.append(30, 400);
    SampleRing v;
    v.append(25, -7);
    const std::vector<CursorValues> values =
        CursorPairValues(15, 26, {{"X_ACTUAL", &x}, {"V_ACTUAL", &v}, {"PID_E", nullptr}});
    QCOMPARE(values.size(), size_t(3));
    QCOMPARE(values[0].delta(), std::optional<int64_t>(150));
    QCOMPARE(CursorPairLines(15, 26, values),
             (QStringList{"t1 = 0.015 s   t2 = 0.026 s   \u0394t = 11.000 ms", "X_ACTUAL: 100 \u2192 250   \u0394 = 150",
                          "V_ACTUAL: \u2013 \u2192 -7   \u0394 = \u2013", "PID_E: \u2013 \u2192 \u2013   \u0394 = \u2013"}));
    // Cursors the other way round: the differences turn sign.
    QCOMPARE(CursorPairValues(30, 10, {{"X_ACTUAL", &x}})[0].delta(), std::optional<int64_t>(-300));

    QCOMPARE(CursorGrabbed(103, {100, 200}, 6), std::optional<int>(0));
    QCOMPARE(CursorGrabbed(196, {100, 200}, 6), std::optional<int>(1));
    QCOMPARE(CursorGrabbed(150, {100, 200}, 6), std::optional<int>());
    QCOMPARE(CursorGrabbed(104, {100, 106}, 6), std::optional<int>(1)); // the nearer of the two
}

void TestScope::channelsRemembered()
{
    const std::vector<ScopeChannelSetting> remembered{
        {"V_ACTUAL", false, 0x123456, 0.001, false},
        {"v_max", true, std::nullopt, std::nullopt, true}, // not a default channel; parts unread
        {"RAM_ACCESS", true, 0, 1, false},                 // not readable: left out
        {"V_NONE", true, 0, 1, false},                     // no register: left out
        {"V_ACTUAL", true, 0, 1, true},                    // twice: the first stands
        {"X_ACTUAL", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    const ScopeChannels channels(remembered);
    const ScopeChannels defaults;
    QCOMPARE(channels.count(), defaults.count() + 1);
    QCOMPARE(channels.at(0).name, QStringLiteral("V_ACTUAL"));
    QVERIFY(!channels.at(0).shown);
    QCOMPARE(channels.at(0).rgb, 0x123456u);
    QCOMPARE(channels.at(0).scale, 0.001);
    QVERIFY(!channels.at(0).rightAxis);
    QCOMPARE(channels.at(1).name, QStringLiteral("V_MAX"));
    QVERIFY(channels.at(1).shown);
    QCOMPARE(channels.at(1).rgb, ChannelColour(1));
    QCOMPARE(channels.at(1).scale, 1.0);
    QVERIFY(channels.at(1).rightAxis);
    // X_ACTUAL as by default, then the default channels not remembered, in their order.
    const ScopeChannel &x = channels.at(2);
    QCOMPARE(x.name, QStringLiteral("X_ACTUAL"));
    QVERIFY(x.shown && !x.rightAxis);
    QCOMPARE(x.rgb, defaults.at(defaults.indexOf(Reg::X_ACTUAL)).rgb);
    QCOMPARE(channels.at(3).name, defaults.at(2).name);
    QCOMPARE(channels.at(channels.count() - 1).name, defaults.at(defaults.count() - 1).name);

    // What it gives back for the settings makes the same channels.
    const ScopeChannels again(channels.settings());
    QCOMPARE(again.settings(), channels.settings());
    QCOMPARE(ScopeChannels(std::vector<ScopeChannelSetting>{}).settings(), defaults.settings());
    QVERIFY(defaults.at(defaults.indexOf(Reg::V_ACTUAL)).rightAxis);
}

void TestScope::windowDrawsFedSamples()
{
    QWidget owner;
    ScopeWindow scope(&owner);
    scope.show();
    QVERIFY(scope.isWindow());
    QCOMPARE(scope.windowTitle(), QStringLiteral("Scope"));
    const int x = scope.channels().indexOf(Reg::X_ACTUAL);
    const int v = scope.channels().indexOf(Reg::V_ACTUAL);
    const int pidE = scope.channels().indexOf(Reg::PID_E);
    for (int n = 0; n < 50; ++n) {
        scope.pollSample(Reg::X_ACTUAL, uint32_t(n));
        if (n % 2)
            scope.pollSample(Reg::V_ACTUAL, uint32_t(-n));
        scope.pollSample(Reg::PID_E, 0x1FFFFFF); // 25 bits: -1
        scope.pollSample(Reg::MODE, 3);         // no channel: ignored
    }
    QTRY_COMPARE(scope.graph(x)->dataCount(), 50);
    QCOMPARE(scope.graph(v)->dataCount(), 25);
    QCOMPARE(scope.graph(pidE)->dataCount(), 50); // drawn though hidden, so that showing it is instant
    QCOMPARE(scope.graph(x)->data()->at(49)->value, 49.0);
    QCOMPARE(scope.graph(v)->data()->at(0)->value, -1.0);
    QCOMPARE(scope.graph(pidE)->data()->at(0)->value, -1.0);
    QVERIFY(scope.graph(x)->visible());
    QVERIFY(!scope.graph(pidE)->visible());
    QCOMPARE(scope.ScopePlot->legend->itemCount(), 2);

    // A scale factor redraws the channel scaled; a text that is none goes back.
    scope.ScopeChannelList->item(x, ScopeWindow::ColumnScale)->setText(QStringLiteral("0.5"));
    QTRY_COMPARE(scope.graph(x)->data()->at(49)->value, 24.5);
    QCOMPARE(scope.graph(x)->dataCount(), 50);
    scope.ScopeChannelList->item(x, ScopeWindow::ColumnScale)->setText(QStringLiteral("zero"));
    QCOMPARE(scope.ScopeChannelList->item(x, ScopeWindow::ColumnScale)->text(), QStringLiteral("0.5"));

    // Hiding X_ACTUAL and showing PID_E: graphs, legend and what a capture reads follow.
    scope.ScopeChannelList->item(x, 0)->setCheckState(Qt::Unchecked);
    scope.ScopeChannelList->item(pidE, 0)->setCheckState(Qt::Checked);
    QVERIFY(!scope.graph(x)->visible());
    QVERIFY(scope.graph(pidE)->visible());
    QCOMPARE(scope.ScopePlot->legend->itemCount(), 2);
    QCOMPARE(scope.captureAddresses(), (std::vector<uint8_t>{Reg::V_ACTUAL, Reg::PID_E}));

    // Autoscale fits each value axis to its shown channels: V_ACTUAL -49..-1 on the right, PID_E -1
    // on the left.
    QCOMPARE(scope.valueAxis(v), scope.ScopePlot->yAxis2);
    QVERIFY(scope.ScopePlot->yAxis2->visible());
    QTRY_VERIFY(scope.ScopePlot->yAxis2->range().lower < -49 && scope.ScopePlot->yAxis2->range().upper > -1
                && scope.ScopePlot->yAxis2->range().upper < 10);
    QTRY_VERIFY(scope.ScopePlot->yAxis->range().contains(-1) && scope.ScopePlot->yAxis->range().size() <= 2.5);
    // V_ACTUAL to the left: one axis fits both, and the right one goes.
    auto *axis = qobject_cast<QComboBox *>(scope.ScopeChannelList->cellWidget(v, ScopeWindow::ColumnAxis));
    QVERIFY(axis);
    axis->setCurrentText(QStringLiteral("left"));
    QCOMPARE(scope.valueAxis(v), scope.ScopePlot->yAxis);
    QVERIFY(!scope.ScopePlot->yAxis2->visible());
    QVERIFY(!scope.channels().at(v).rightAxis);
    QTRY_VERIFY(scope.ScopePlot->yAxis->range().lower < -49 && scope.ScopePlot->yAxis->range().upper > -1
                && scope.ScopePlot->yAxis->range().upper < 10);

    // Paused, the chart stands while the samples keep coming; resumed, it takes them all.
    QTest::mouseClick(scope.BtnPause, Qt::LeftButton);
    QCOMPARE(scope.BtnPause->text(), QStringLiteral("Resume"));
    for (int n = 0; n < 10; ++n)
        scope.pollSample(Reg::V_ACTUAL, 7);
    QTest::qWait(4 * 1000 / ScopeWindow::RedrawsPerSecond); // several redraw ticks: nothing may change
    QCOMPARE(scope.graph(v)->dataCount(), 25);
    QTest::mouseClick(scope.BtnPause, Qt::LeftButton);
    QTRY_COMPARE(scope.graph(v)->dataCount(), 35);

    // A register added by name gets its row, graph and poll samples.
    scope.CbAddChannel->setCurrentText(QStringLiteral("V_MAX"));
    QCOMPARE(scope.CbAddChannel->currentText(), QStringLiteral("V_MAX"));
    QTest::mouseClick(scope.BtnAddChannel, Qt::LeftButton);
    const int vMax = rowOf(scope, QStringLiteral("V_MAX"));
    QCOMPARE(vMax, scope.channels().count() - 1);
    QCOMPARE(scope.CbAddChannel->findText(QStringLiteral("V_MAX")), -1);
    scope.pollSample(Reg::V_MAX, 4000);
    QTRY_COMPARE(scope.graph(vMax)->dataCount(), 1);
    QVERIFY(scope.graph(vMax)->visible());

    // The cursor read-out names the shown channels' numbers at the mouse's time.
    const QPoint inside = scope.ScopePlot->axisRect()->rect().center();
    QTest::mouseMove(scope.ScopePlot, inside);
    QTRY_VERIFY(scope.LblCursor->text().startsWith(QStringLiteral("t = ")));
    QVERIFY(scope.LblCursor->text().contains(QStringLiteral("V_ACTUAL = ")));
    QVERIFY(scope.LblCursor->text().contains(QStringLiteral("V_MAX = ")));
    QVERIFY(!scope.LblCursor->text().contains(QStringLiteral("X_ACTUAL")));
}

void TestScope::windowCaptureAndExport()
{
    QWidget owner;
    ScopeWindow scope(&owner);
    scope.show();
    QSignalSpy requested(&scope, &ScopeWindow::captureRequested);
    QSignalSpy stop(&scope, &ScopeWindow::stopRequested);

    // Nothing shown: Capture says so instead of asking for a capture of nothing.
    for (int row = 0; row < scope.ScopeChannelList->rowCount(); ++row)
        scope.ScopeChannelList->item(row, 0)->setCheckState(Qt::Unchecked);
    QString shown;
    {
        const auto watch = onNextModal([&shown](QWidget *modal) {
            auto *form = qobject_cast<TMessageForm *>(modal);
            QVERIFY(form);
            shown = form->Message->text();
            form->done(1);
        });
        QTest::mouseClick(scope.BtnCapture, Qt::LeftButton);
    }
    QCOMPARE(shown, QStringLiteral("No channel is shown: tick the channels to capture."));
    QCOMPARE(requested.count(), 0);
    const int x = scope.channels().indexOf(Reg::X_ACTUAL);
    const int v = scope.channels().indexOf(Reg::V_ACTUAL);
    scope.ScopeChannelList->item(x, 0)->setCheckState(Qt::Checked);
    scope.ScopeChannelList->item(v, 0)->setCheckState(Qt::Checked);

    scope.EditCaptureSeconds->setValue(2.5);
    QCOMPARE(scope.captureLengthMs(), 2500.0);

    QTest::mouseClick(scope.BtnCapture, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    scope.pollSample(Reg::X_ACTUAL, 1); // before the capture: the poll's
    scope.captureStarted(); // not started by a Send: no step
    QVERIFY(!scope.stepFigures());
    QVERIFY(!scope.BtnCapture->isEnabled());
    QVERIFY(scope.BtnStopCapture->isEnabled());
    QCOMPARE(scope.CbSource->currentIndex(), int(ScopeWindow::SourceCapture));
    QCOMPARE(scope.ScopePlot->xAxis->range().upper, 2.5);
    scope.captureSample(0, 1.25, 100);
    scope.captureSample(1, 2.5, -7);
    scope.captureSample(0, 3.75, 101);
    scope.pollSample(Reg::X_ACTUAL, 2); // the poll is not on view: kept all the same
    QTRY_COMPARE(scope.graph(x)->dataCount(), 2);
    QCOMPARE(scope.graph(v)->dataCount(), 1);
    QCOMPARE(scope.graph(x)->data()->at(1)->value, 101.0);
    QTest::mouseClick(scope.BtnStopCapture, Qt::LeftButton);
    QCOMPARE(stop.count(), 1);
    scope.captureEnded(true);
    QVERIFY(scope.BtnCapture->isEnabled());
    QVERIFY(!scope.BtnStopCapture->isEnabled());
    QCOMPARE(scope.LblCaptureState->text(), QStringLiteral("3 samples captured"));

    QTemporaryDir folder;
    const QString csvPath = folder.filePath(QStringLiteral("capture.csv"));
    exportTo(scope.BtnExportCsv, csvPath);
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), QByteArray("# source: capture\n"
                                       "# " + ScopeCsvAlignmentNote().toUtf8() + "\n"
                                       "time_ms,X_ACTUAL,V_ACTUAL\n"
                                       "1.250,100,\n"
                                       "2.500,100,-7\n"
                                       "3.750,101,-7\n"));

    const QString pngPath = folder.filePath(QStringLiteral("chart.png"));
    exportTo(scope.BtnExportPng, pngPath);
    const QImage image(pngPath);
    QCOMPARE(image.size(), scope.ScopePlot->size());

    // A capture longer than a ring holds: the chart keeps what the ring keeps, the newest.
    scope.captureStarted();
    const int total = SampleRing::DefaultCapacity + 4000;
    const int firstPart = 40000;
    for (int n = 0; n < firstPart; ++n)
        scope.captureSample(0, n, n);
    QTRY_COMPARE(scope.graph(x)->dataCount(), firstPart);
    for (int n = firstPart; n < total; ++n)
        scope.captureSample(0, n, n);
    scope.captureEnded(true);
    QTRY_COMPARE(scope.graph(x)->dataCount(), SampleRing::DefaultCapacity);
    QCOMPARE(scope.graph(x)->data()->constBegin()->key, 4.0);
    QCOMPARE((scope.graph(x)->data()->constEnd() - 1)->value, double(total - 1));
    QCOMPARE(scope.graph(v)->dataCount(), 0);

    // Back to the poll: its samples from before and while the capture was on view, the
    // capture's kept apart.
    scope.CbSource->setCurrentIndex(ScopeWindow::SourcePoll);
    QTRY_COMPARE(scope.graph(x)->dataCount(), 2);
    QCOMPARE(scope.graph(x)->data()->at(0)->value, 1.0);
    QCOMPARE(scope.graph(x)->data()->at(1)->value, 2.0);
    QCOMPARE(scope.graph(v)->dataCount(), 0);
    QVERIFY(scope.csv().startsWith("# source: status poll\n"));
}

void TestScope::windowBreaksLinesWherePollStoodStill()
{
    QWidget owner;
    ScopeWindow scope(&owner);
    scope.show();
    scope.captureStarted();
    // Readings 10 ms apart, then a silence of more than a second.
    for (double t : {0.0, 10.0, 20.0, 20.0 + SampleGapMs + 1, 30.0 + SampleGapMs + 1})
        scope.captureSample(0, t, int64_t(t));
    const QCPGraph *graph = scope.graph(scope.channels().indexOf(Reg::X_ACTUAL));
    QTRY_COMPARE(graph->dataCount(), 6);
    QVERIFY(std::isnan(graph->data()->at(3)->value));
    QVERIFY(graph->data()->at(3)->key > 0.020 && graph->data()->at(3)->key < 1.021);
    for (int i : {0, 1, 2, 4, 5})
        QVERIFY(!std::isnan(graph->data()->at(i)->value));
    // Exactly that long apart is still joined.
    QVERIFY(SamplesJoined(0, SampleGapMs));
    QVERIFY(!SamplesJoined(0, SampleGapMs + 0.001));
}

void TestScope::windowCursorsShowDifferences()
{
    QWidget owner;
    ScopeWindow scope(&owner);
    scope.resize(1000, 700);
    scope.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scope));
    scope.captureStarted(); // X_ACTUAL and V_ACTUAL, 5 s
    for (int n = 0; n <= 50; ++n) {
        scope.captureSample(0, n * 100, n * 10);
        scope.captureSample(1, n * 100 + 50, 7);
    }
    scope.captureEnded(true);
    QVERIFY(scope.LblCursors->text().isEmpty());

    scope.CheckCursors->click();
    QVERIFY(scope.cursors()->visible());
    // Placed at a third and two thirds of the time in view.
    QCOMPARE(scope.cursors()->timesMs()[0], 5000.0 / 3);
    QCOMPARE(scope.cursors()->timesMs()[1], 10000.0 / 3);
    scope.cursors()->setTimesMs(1000, 2500);
    QCOMPARE(scope.LblCursors->text(), QStringLiteral("t1 = 1.000 s   t2 = 2.500 s   \u0394t = 1500.000 ms\n"
                                                      "X_ACTUAL: 100 \u2192 250   \u0394 = 150\n"
                                                      "V_ACTUAL: 7 \u2192 7   \u0394 = 0"));

    // Dragged with the mouse: the cursor moves, the chart does not.
    scope.ScopePlot->replot();
    const QCPRange view = scope.ScopePlot->xAxis->range();
    const int y = scope.ScopePlot->axisRect()->rect().center().y();
    const QPoint from(int(std::lround(scope.ScopePlot->xAxis->coordToPixel(2.5))) + 2, y);
    const QPoint to(int(std::lround(scope.ScopePlot->xAxis->coordToPixel(4.0))), y);
    QTest::mousePress(scope.ScopePlot, Qt::LeftButton, {}, from);
    QTest::mouseMove(scope.ScopePlot, to);
    QTest::mouseRelease(scope.ScopePlot, Qt::LeftButton, {}, to);
    QVERIFY2(std::abs(scope.cursors()->timesMs()[1] - 4000) < 20, qPrintable(QString::number(scope.cursors()->timesMs()[1])));
    QCOMPARE(scope.cursors()->timesMs()[0], 1000.0);
    QCOMPARE(scope.ScopePlot->xAxis->range(), view);
    const int64_t there = int64_t(std::floor(scope.cursors()->timesMs()[1] / 100)) * 10;
    QVERIFY(scope.LblCursors->text().contains(
        QStringLiteral("X_ACTUAL: 100 \u2192 %1   \u0394 = %2").arg(there).arg(there - 100)));
    // Afterwards the chart drags again.
    QVERIFY(scope.ScopePlot->interactions().testFlag(QCP::iRangeDrag));

    scope.CheckCursors->click();
    QVERIFY(scope.LblCursors->text().isEmpty());
}

void TestScope::windowStepOfCaptureOnSend()
{
    QWidget owner;
    ScopeWindow scope(&owner);
    scope.show();
    // Capture on Send: the next Send only, or every Send.
    QVERIFY(!scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 5));
    scope.CheckCaptureOnSend->click();
    QVERIFY(scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 5));
    QVERIFY(!scope.CheckCaptureOnSend->isChecked());
    QVERIFY(!scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 5));
    scope.CheckCaptureOnSend->click();
    scope.CheckEverySend->click();
    QVERIFY(scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 5));
    QVERIFY(scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 5));
    QVERIFY(scope.CheckCaptureOnSend->isChecked());
    scope.CheckEverySend->click();
    QVERIFY(scope.captureOnSend(WriteAddressByte(Reg::X_TARGET), 1200));
    scope.captureStarted();
    QCOMPARE(scope.CbStepChannel->currentText(), QStringLiteral("X_ACTUAL"));
    QCOMPARE(scope.LblStepTarget->text(), QStringLiteral("X_TARGET = 1200 sent at 0 s"));
    // X_ACTUAL moves from 200 to 1200 in 500 ms; V_ACTUAL read between.
    for (int t = 0; t <= 800; t += 2) {
        scope.captureSample(0, t, 200 + 2 * std::min(t, 500));
        scope.captureSample(1, t + 1, t < 500 ? 2000 : 0);
    }
    scope.captureEnded(true);
    const std::optional<StepFigures> figures = scope.stepFigures();
    QVERIFY(figures);
    QCOMPARE(*figures->riseTimeMs, 400.0);
    QCOMPARE(*figures->settlingTimeMs, 490.0);
    QCOMPARE(scope.LblStepFigures->text(), StepFiguresLines(*figures, 2).join(QLatin1Char('\n')));
    QVERIFY(scope.csv().contains("\n# step response of X_ACTUAL: rise time (10-90 %): 400.0 ms; overshoot: 0.0 %; "));
    QVERIFY(scope.csv().startsWith("# source: capture on Send, X_TARGET = 1200 sent at 0 s\n"));

    // A narrower band: settled later.
    scope.EditStepBand->setValue(0.5);
    QCOMPARE(*scope.stepFigures()->settlingTimeMs, 497.5);
    QVERIFY(scope.LblStepFigures->text().contains(QStringLiteral("settling time (\u00B10.5 %): 497.5 ms")));
    // Another channel: V_ACTUAL never comes near 1200.
    scope.CbStepChannel->setCurrentText(QStringLiteral("V_ACTUAL"));
    QVERIFY(!scope.stepFigures()->settlingTimeMs);
    // A channel the capture did not read.
    scope.ScopeChannelList->item(scope.channels().indexOf(Reg::PID_E), ScopeWindow::ColumnName)->setCheckState(Qt::Checked);
    scope.CbStepChannel->setCurrentText(QStringLiteral("PID_E"));
    QCOMPARE(scope.LblStepFigures->text(), QStringLiteral("PID_E was not captured."));

    // A Send that read: a capture without a step.
    scope.CheckCaptureOnSend->click();
    QVERIFY(scope.captureOnSend(Reg::X_ACTUAL, 0));
    scope.captureStarted();
    QCOMPARE(scope.LblStepTarget->text(), QStringLiteral("The Send read X_ACTUAL: no step."));
    QVERIFY(!scope.stepFigures());
}

void TestScope::windowRemembersItsSettings()
{
    ScopeSettings remembered;
    remembered.channels = {{"PID_E", true, 0x00FF00, 0.5, true}, {"V_MAX", true, 0x0000FF, 2, false}};
    remembered.captureSeconds = 12.5;
    remembered.stepBandPercent = 1;
    QWidget owner;
    ScopeWindow scope(&owner, remembered);
    QCOMPARE(scope.ScopeChannelList->item(0, ScopeWindow::ColumnName)->text(), QStringLiteral("PID_E"));
    QCOMPARE(scope.ScopeChannelList->item(1, ScopeWindow::ColumnName)->text(), QStringLiteral("V_MAX"));
    QCOMPARE(scope.ScopeChannelList->item(0, ScopeWindow::ColumnScale)->text(), QStringLiteral("0.5"));
    QCOMPARE(scope.graph(0)->pen().color(), QColor(0, 0xFF, 0));
    QCOMPARE(scope.valueAxis(0), scope.ScopePlot->yAxis2);
    QCOMPARE(qobject_cast<QComboBox *>(scope.ScopeChannelList->cellWidget(0, ScopeWindow::ColumnAxis))->currentText(),
             QStringLiteral("right"));
    QCOMPARE(scope.captureLengthMs(), 12500.0);
    QCOMPARE(scope.EditStepBand->value(), 1.0);
    QVERIFY(scope.CbAddChannel->findText(QStringLiteral("V_MAX")) < 0);
    // Polled values reach a remembered channel that is not a default one.
    scope.pollSample(Reg::V_MAX, 5);
    scope.show();
    QTRY_COMPARE(scope.graph(1)->dataCount(), 1);

    const ScopeSettings settings = scope.settings();
    QCOMPARE(settings.channels, ScopeChannels(remembered.channels).settings());
    QCOMPARE(settings.captureSeconds, std::optional(12.5));
    QCOMPARE(settings.stepBandPercent, std::optional(1.0));

    // Out of range: the defaults.
    remembered.captureSeconds = 600;
    remembered.stepBandPercent = 0;
    const ScopeWindow defaults(&owner, remembered);
    QCOMPARE(defaults.captureLengthMs(), 5000.0);
    QCOMPARE(defaults.EditStepBand->value(), DefaultStepBandPercent);
}
