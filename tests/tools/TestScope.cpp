#include "FakeClock.h"
#include "FakePort.h"
#include "ModalHelper.h"
#include "ScopeTests.h"

#include "registers/RegisterMap.h"
#include "tools/Capture.h"
#include "tools/SampleRing.h"
#include "tools/ScopeChannels.h"
#include "tools/ScopeCsv.h"
#include "tools/ScopeWindow.h"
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
        link.setLinkReady(true);
        port.responder = [this](const QByteArray &request) {
            const int n = int(requested.size());
            requested << uint8_t(request[3]);
            nowMs += 1;
            if (n == closeAt)
                link.abortOperation();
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
        link.beginOperation();
        const auto keep = [this](int channel, double timeMs, int64_t value) {
            taken << Taken{channel, timeMs, value};
        };
        const auto now = [this] { return nowMs; };
        const CaptureResult result = RunCapture(link, addresses, durationMs, now, keep, stop);
        link.endOperation();
        return result;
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

void TestScope::csvRowsPerTimeStamp()
{
    SampleRing x;
    x.append(0, 5);
    x.append(1.5, 6);
    x.append(2, 8);
    x.append(2, 9); // two readings within one tick: two rows
    x.append(3.0004, 7);
    SampleRing v;
    v.append(0.75, -1);
    v.append(1.5, -2);
    SampleRing empty;
    QCOMPARE(ScopeCsv({{"X_ACTUAL", &x}, {"V_ACTUAL", &v}, {"PID_E", &empty}}),
             QByteArray("time_ms,X_ACTUAL,V_ACTUAL,PID_E\n"
                        "0.000,5,,\n"
                        "0.750,,-1,\n"
                        "1.500,6,-2,\n"
                        "2.000,8,,\n"
                        "2.000,9,,\n"
                        "3.000,7,,\n"));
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
    scope.ScopeChannelList->item(x, 2)->setText(QStringLiteral("0.5"));
    QTRY_COMPARE(scope.graph(x)->data()->at(49)->value, 24.5);
    QCOMPARE(scope.graph(x)->dataCount(), 50);
    scope.ScopeChannelList->item(x, 2)->setText(QStringLiteral("zero"));
    QCOMPARE(scope.ScopeChannelList->item(x, 2)->text(), QStringLiteral("0.5"));

    // Hiding X_ACTUAL and showing PID_E: graphs, legend and what a capture reads follow.
    scope.ScopeChannelList->item(x, 0)->setCheckState(Qt::Unchecked);
    scope.ScopeChannelList->item(pidE, 0)->setCheckState(Qt::Checked);
    QVERIFY(!scope.graph(x)->visible());
    QVERIFY(scope.graph(pidE)->visible());
    QCOMPARE(scope.ScopePlot->legend->itemCount(), 2);
    QCOMPARE(scope.captureAddresses(), (std::vector<uint8_t>{Reg::V_ACTUAL, Reg::PID_E}));

    // Autoscale fits the shown channels: V_ACTUAL -49..-1 and PID_E -1.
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
    scope.CheckCaptureOnSend->click();
    QVERIFY(scope.captureOnSendArmed());
    scope.disarmCaptureOnSend();
    QVERIFY(!scope.captureOnSendArmed());

    QTest::mouseClick(scope.BtnCapture, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    scope.pollSample(Reg::X_ACTUAL, 1); // before the capture: the poll's
    scope.captureStarted();
    QVERIFY(!scope.BtnCapture->isEnabled());
    QVERIFY(scope.BtnStopCapture->isEnabled());
    QCOMPARE(scope.CbSource->currentIndex(), int(ScopeWindow::SourceCapture));
    QCOMPARE(scope.ScopePlot->xAxis->range().upper, 2.5);
    scope.captureSample(0, 1.25, 100);
    scope.captureSample(1, 2.5, -7);
    scope.captureSample(0, 3.75, 101);
    scope.pollSample(Reg::X_ACTUAL, 2); // the poll is not on view: not taken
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
    QCOMPARE(csv.readAll(), QByteArray("time_ms,X_ACTUAL,V_ACTUAL\n"
                                       "1.250,100,\n"
                                       "2.500,,-7\n"
                                       "3.750,101,\n"));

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

    // Back to the poll: its samples, the capture's kept apart.
    scope.CbSource->setCurrentIndex(ScopeWindow::SourcePoll);
    QTRY_COMPARE(scope.graph(x)->dataCount(), 1);
    QCOMPARE(scope.graph(x)->data()->at(0)->value, 1.0);
    QCOMPARE(scope.graph(v)->dataCount(), 0);
}
