/*
 * Drives the main window's tools against a simulated board held by BoardRig. The tests cover a
 * scope capture started by Send and the step figures it yields, and a capture that loses a reply.
 * They also check the link log recording's header, and the scope and link log settings kept across
 * two windows through one QSettings file. Helpers read one column back from the scope's CSV text
 * and read a file whole.
 */
#include "MainWindowToolsTests.h"

#include "BoardRig.h"
#include "ModalHelper.h"
#include "app/Eval836Main.h"
#include "link/Comm32.h"
#include "link/PortNames.h"
#include "registers/RegisterMap.h"
#include "registers/ui/RegisterPage.h"
#include "sim/PtyBoardServer.h"
#include "tools/ui/LinkLogWindow.h"
#include "tools/ui/ScopeWindow.h"
#include "settings/RememberedSettings.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// One CSV row's time and the value of the column asked for.
struct Sample {
    double timeMs;
    long long value;
};

// The rows of one column of the scope's CSV, past its notes, with a value.
std::vector<Sample> column(const QByteArray &csv, const QString &name)
{
    QList<QByteArray> lines = csv.trimmed().split('\n');
    // Drops the leading '#' notes so the first line left is the column line.
    while (!lines.isEmpty() && lines.first().startsWith('#'))
        lines.removeFirst();
    // A name that is not a column gives -1.
    const int index = int(QString::fromUtf8(lines.first().trimmed()).split(QLatin1Char(',')).indexOf(name));
    std::vector<Sample> samples;
    // index > 0 also skips column 0, which is time_ms; a missing column gives no samples.
    for (qsizetype i = 1; index > 0 && i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(',');
        // An empty field means the channel had no reading yet at that time; short rows are skipped
        // too.
        if (index < fields.size() && !fields[index].isEmpty())
            samples.push_back({fields[0].toDouble(), fields[index].toLongLong()});
    }
    return samples;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty, so the count of newlines below stays at 0 and the wait
    // keeps trying.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestMainWindowTools::captureOnSendRecordsTheMove()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    // Waits up to 5 s until the connection shows the chip version, that is, until the board
    // answers.
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    rig.board.withModel([](BoardModel &model) { model.setReg(Reg::V_MAX, 2000); }); // 1000 steps in 500 ms

    QTest::mouseClick(rig.form->BtnScope, Qt::LeftButton);
    ScopeWindow *scope = rig.form->scope();
    QVERIFY(scope && scope->isVisible());
    scope->EditCaptureSeconds->setValue(1.0);
    scope->CheckCaptureOnSend->setChecked(true);

    auto *page = rig.form->RegisterPages[PageRampGen];
    // The radio button at index 8 of the ramp page's register group; the step label checked below
    // shows it selects X_TARGET.
    page->findChild<QGroupBox *>("RGRampRegisters")->findChildren<QRadioButton *>().at(8)->click();
    rig.form->findChild<IntSpinEdit *>("EditXTarget")->setValue(1000);
    QTest::mouseClick(rig.form->BtnSend, Qt::LeftButton);
    QVERIFY(rig.jobEnds()); // the send and the capture it started

    // Capture on Send is armed for the next Send only, so the box clears.
    QVERIFY(!scope->CheckCaptureOnSend->isChecked());
    QVERIFY(rig.form->TimerActions->isActive()); // the poll runs again
    const std::vector<Sample> x = column(scope->csv(), QStringLiteral("X_ACTUAL"));
    // More than 100 samples over the 1 s capture.
    QVERIFY2(x.size() > 100, qPrintable(QString::number(x.size())));
    // Time 0 is the send: the first sample comes within a few exchanges, the motor barely moved.
    QVERIFY2(x.front().timeMs < 50 && x.front().value < 200, qPrintable(QString::number(x.front().value)));
    QVERIFY(x.back().timeMs < 1000);
    // The move ends at its target within the capture.
    QCOMPARE(x.back().value, 1000LL);
    bool between = false;
    // Times and values never go back, and between proves a sample from the middle of the move
    // rather than only its ends.
    for (size_t i = 1; i < x.size(); ++i) {
        QVERIFY(x[i].timeMs >= x[i - 1].timeMs);
        QVERIFY(x[i].value >= x[i - 1].value);
        between = between || (x[i].value > 200 && x[i].value < 800);
    }
    QVERIFY(between);

    // The step figures of X_ACTUAL against the value sent: it got there, without overshoot.
    QCOMPARE(scope->LblStepTarget->text(), QStringLiteral("X_TARGET = 1000 sent at 0 s"));
    const std::optional<StepFigures> figures = scope->stepFigures();
    QVERIFY(figures && figures->riseTimeMs && figures->settlingTimeMs);
    QVERIFY2(*figures->riseTimeMs > 100 && *figures->riseTimeMs < 900, qPrintable(QString::number(*figures->riseTimeMs)));
    // Exact zeros: no sample passed 1000, and the last one is on it.
    QCOMPARE(figures->overshootPercent, 0.0);
    QCOMPARE(figures->finalError, 0.0);
    QVERIFY(scope->csv().contains("\n# step response of X_ACTUAL: rise time (10-90 %): "));

    // Armed for every Send: the move back is captured too, and it stays armed.
    scope->CheckCaptureOnSend->setChecked(true);
    // With CheckEverySend, capture on Send stays armed after this Send, as checked below.
    scope->CheckEverySend->setChecked(true);
    rig.form->findChild<IntSpinEdit *>("EditXTarget")->setValue(0);
    QTest::mouseClick(rig.form->BtnSend, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QVERIFY(scope->CheckCaptureOnSend->isChecked());
    QCOMPARE(scope->LblStepTarget->text(), QStringLiteral("X_TARGET = 0 sent at 0 s"));
    QCOMPARE(column(scope->csv(), QStringLiteral("X_ACTUAL")).back().value, 0LL);
}

void TestMainWindowTools::failedCaptureSaysCommunicationError()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    QTest::mouseClick(rig.form->BtnScope, Qt::LeftButton);
    ScopeWindow *scope = rig.form->scope();
    scope->EditCaptureSeconds->setValue(5.0);

    QString message;
    const auto watch = onNextModal([&message](QWidget *modal) {
        if (auto *box = qobject_cast<TMessageForm *>(modal))
            message = box->Message->text();
        modal->close();
    });
    rig.board.dropEvery(40); // a capture reads far more than that in its first second
    QTest::mouseClick(scope->BtnCapture, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    // Back to dropping nothing before the checks.
    rig.board.dropEvery(0);

    // The lost reply is reported as this text in a message box.
    QCOMPARE(message, QStringLiteral("Communication error!"));
    QVERIFY(scope->BtnCapture->isEnabled());
    QVERIFY(rig.form->TimerActions->isActive()); // the poll runs again
    const std::vector<Sample> x = column(scope->csv(), QStringLiteral("X_ACTUAL"));
    // The capture is 5 s long; the samples from before the loss are kept, and the last of them is
    // before 1.5 s.
    QVERIFY(!x.empty() && x.back().timeMs < 1500); // what came before the lost reply stays
}

void TestMainWindowTools::linkLogRecordsFromItsFirstOpening()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    QTest::mouseClick(rig.form->BtnLinkLog, Qt::LeftButton);
    LinkLogWindow *log = rig.form->linkLogWindow();
    QVERIFY(log && log->isVisible());
    auto *table = log->findChild<QTableView *>(QStringLiteral("LogTable"));
    QVERIFY(table);
    // The poll's requests and replies come in as rows.
    QTRY_VERIFY_WITH_TIMEOUT(table->model()->rowCount() > 20, 5000);

    // A recording's header tells the port open and the chip version the poll read.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.csv"));
    // Records to the path directly, without the file dialog.
    log->recordTo(path);
    // Waits until the file holds more than 40 lines, the header's included.
    QTRY_VERIFY_WITH_TIMEOUT(contents(path).count('\n') > 40, 5000);
    log->stopRecording();
    const QByteArray recorded = contents(path);
    // The header's port is the one PortOfListedItem takes from the chosen entry of CbComPort.
    QVERIFY2(recorded.contains("\n# port: " + PortOfListedItem(rig.form->CbComPort->currentText()).toUtf8() + "\n"),
             recorded.left(300).constData());
    QVERIFY(recorded.contains("\n# chip version: KRV836 V1.05\n"));
    // The recording holds replies, not only requests.
    QVERIFY(recorded.contains(",received,"));
}

void TestMainWindowTools::toolsRememberTheirSettings()
{
    QTemporaryDir folder;
    // The settings go to an INI file in a temporary folder.
    QSettings store(folder.filePath(QStringLiteral("krv836-eval.conf")), QSettings::IniFormat);
    {
        BoardRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
        // Given before the tools open, so they take their settings from store.
        rig.form->rememberIn(store);
        QTest::mouseClick(rig.form->BtnScope, Qt::LeftButton);
        ScopeWindow *scope = rig.form->scope();
        const int pidE = scope->channels().indexOf(Reg::PID_E);
        scope->ScopeChannelList->item(pidE, ScopeWindow::ColumnName)->setCheckState(Qt::Checked);
        scope->ScopeChannelList->item(pidE, ScopeWindow::ColumnScale)->setText(QStringLiteral("0.25"));
        qobject_cast<QComboBox *>(scope->ScopeChannelList->cellWidget(pidE, ScopeWindow::ColumnAxis))
            ->setCurrentText(QStringLiteral("right"));
        scope->EditCaptureSeconds->setValue(7.5);
        QTest::mouseClick(rig.form->BtnLinkLog, Qt::LeftButton);
        rig.form->linkLogWindow()->findChild<QCheckBox *>(QStringLiteral("CheckHidePoll"))->setChecked(true);
        // The first window closes before the second one reads the same store.
        rig.form->close();
    }
    // Writes what the first window stored out to the file before the second rig reads it.
    store.sync();
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    rig.form->rememberIn(store);
    QTest::mouseClick(rig.form->BtnScope, Qt::LeftButton);
    const ScopeChannel &pidE = rig.form->scope()->channels().at(rig.form->scope()->channels().indexOf(Reg::PID_E));
    // Shown and on the right axis, as set in the first window.
    QVERIFY(pidE.shown && pidE.rightAxis);
    QCOMPARE(pidE.scale, 0.25);
    // 7.5 s read back as 7500 ms.
    QCOMPARE(rig.form->scope()->captureLengthMs(), 7500.0);
    QTest::mouseClick(rig.form->BtnLinkLog, Qt::LeftButton);
    QVERIFY(rig.form->linkLogWindow()->settings().hidePoll);
}
