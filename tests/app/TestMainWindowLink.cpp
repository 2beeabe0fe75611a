/*
 * Drives the main window against a FakeBoard that answers each frame the FakePort sends, keeping
 * written registers and replying from them. Rig wires the port's responder to the board, shows the
 * form, and wraps clicks, register selection and waiting for an exchange to end. checkState
 * compares the controls and action timer with the open or closed state. The tests cover opening
 * and closing, the poll filling displays, and Send on ordinary and special registers. They also
 * cover reports of failed or lost exchanges, refusal of a second exchange while one waits, and
 * displays that keep what was sent when editors change mid-send.
 */
#include "FakeClock.h"
#include "FakePort.h"
#include "JobEnd.h"
#include "ModalHelper.h"
#include "Tests.h"
#include "WindowDriver.h"

#include "app/Eval836Main.h"
#include "board/Board.h"
#include "ram/ui/RamPage.h"
#include "link/BoardLink.h"
#include "registers/ui/RegisterPage.h"
#include "registers/StatusPoll.h"
#include "widgets/CheckComboBin.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/LedLittle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// A board that keeps written registers and answers reads from them.
struct FakeBoard {
    // Registers the poll reads from the start; register 0x01 holds 0xFFFFFF9C, which
    // pollFillsDisplays expects as an X_ACTUAL of -100.
    QMap<uint8_t, uint32_t> registers{{0x60, 0x00836105}, {0x01, 0xFFFFFF9C}, {0x0B, 0x15}, {0x28, 0x01FFFFFF}};
    // Status byte put into every reply; sendFailureReports sets it to 99 to get a reply the window
    // reports as a communication error.
    uint8_t status = 100;
    // When false, frames are still recorded but no reply comes back.
    bool answering = true;
    QList<QByteArray> frames;

    QByteArray answer(const QByteArray &frame)
    {
        // Recorded before the answering check, so tests count frames even from a silent board.
        frames << frame;
        if (!answering)
            return {};
        // Byte 3 holds the address and bytes 4 to 7 the data, high byte first. Bit 7 of the
        // address marks a write, and the low seven bits select the register: the frame "01 40 00
        // a4 00 00 00 00 e5" writes 0 to register 0x24.
        const uint8_t address = uint8_t(frame[3]);
        const uint32_t data = uint32_t(uint8_t(frame[4])) << 24 | uint32_t(uint8_t(frame[5])) << 16
                              | uint32_t(uint8_t(frame[6])) << 8 | uint8_t(frame[7]);
        if (address & 0x80)
            registers[address & 0x7F] = data;
        // Reads and writes both answer with the register's value after any write, so a write's
        // reply echoes what was stored; a register never set answers 0.
        return replyFrame(registers.value(address & 0x7F), status, address);
    }
};

struct Rig {
    FakePort port;
    FakeBoard board;
    TFormEval836Main form;

    explicit Rig(const QStringList &ports = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0 KRV836 Eval-836")},
                 const MillisecondClock *clock = nullptr)
        : form(&port, clock, [ports] { return ports; })
    {
        // Captures this: every frame the form writes to the port reaches this Rig's board.
        port.responder = [this](const QByteArray &frame) { return board.answer(frame); };
        form.show();
    }

    template <typename T = QWidget>
    T *find(const char *name)
    {
        return findControl<T>(form, name);
    }
    QString text(const char *name) { return find<QLabel>(name)->text(); }

    void open()
    {
        QTest::mouseClick(form.BtnOpen, Qt::LeftButton);
        QVERIFY(port.opened);
    }

    void select(int page, int position) { clickRegister(form, page, position); }

    // Clicks Send, waits until its exchange is over and returns the message a dialog showed, if
    // any (the dialog is closed).
    QString send() { return clickAndWait(form.BtnSend); }
    // The modal watcher is set before the click, since a dialog may open while the click is
    // handled. meanwhile runs after the click, while the exchange may still wait, and JobEnds then
    // waits up to 20000 ms for the board's job to end.
    QString clickAndWait(QPushButton *button, const std::function<void()> &meanwhile = {})
    {
        QString message;
        const auto watch = onNextModal([&message](QWidget *modal) {
            if (auto *form = qobject_cast<TMessageForm *>(modal))
                message = form->Message->text();
            // Every modal is closed with done(1), message or not, so no dialog blocks the wait.
            qobject_cast<QDialog *>(modal)->done(1);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        if (meanwhile)
            meanwhile();
        if (!JobEnds(form.board(), 20000))
            qWarning("the exchange did not end");
        return message;
    }

    // Returns an empty array when nothing was sent, so callers compare without checking the size.
    QByteArray lastFrame() const { return board.frames.isEmpty() ? QByteArray() : board.frames.last(); }
};

// Open and closed are mirror images. The port chooser and Open are enabled only when closed;
// Close, Send, both status-check buttons, the continuous-check box and the action timer only when
// open.
void checkState(Rig &rig, bool open)
{
    QCOMPARE(rig.form.CbComPort->isEnabled(), !open);
    QCOMPARE(rig.form.BtnOpen->isEnabled(), !open);
    QCOMPARE(rig.form.BtnClose->isEnabled(), open);
    for (const char *name : {"BtnSend", "BtnCheckEncStatus", "BtnCheckSwitchStatus", "CheckSwitchStatusContinous"})
        QCOMPARE(rig.find(name)->isEnabled(), open);
    QCOMPARE(rig.form.TimerActions->isActive(), open);
}

} // namespace

void TestMainWindowLink::openFailureReports()
{
    Rig rig;
    // opens = false makes the port refuse to open; index 0 selects ttyS0, which the message names
    // as /dev/ttyS0.
    rig.port.opens = false;
    rig.form.CbComPort->setCurrentIndex(0);
    QString message;
    const auto watch = onNextModal([&message](QWidget *modal) {
        auto *form = qobject_cast<TMessageForm *>(modal);
        message = form->windowTitle() + ": " + form->Message->text();
        form->done(1);
    });
    QTest::mouseClick(rig.form.BtnOpen, Qt::LeftButton);
    QCOMPARE(message, QStringLiteral("Error: Could not open port \"/dev/ttyS0\"!"));
    checkState(rig, false);
}

void TestMainWindowLink::openAndCloseFollowStateTable()
{
    Rig rig;
    checkState(rig, false);
    // Opening while the RAM page is showing must still start the poll.
    rig.form.PageControl->setCurrentIndex(PageRAM);
    rig.open();
    checkState(rig, true);
    // The poll goes out at once: first the read of the entry at PollIndex, MODE in a new window.
    QTRY_VERIFY(!rig.board.frames.isEmpty());
    // Byte 3 is 0x00 with bit 7 clear, a read, and the data bytes are zero.
    QCOMPARE(rig.board.frames.first().toHex(' '), QByteArray("01 40 00 00 00 00 00 00 41"));

    rig.find<QCheckBox>("CheckSwitchStatusContinous")->setChecked(true);
    QTest::mouseClick(rig.form.BtnClose, Qt::LeftButton);
    checkState(rig, false);
    // Close both disables and unchecks continuous switch checking.
    QVERIFY(!rig.find<QCheckBox>("CheckSwitchStatusContinous")->isChecked());
    QVERIFY(!rig.port.opened);
}

void TestMainWindowLink::labelledEntryOpensItsPort()
{
    Rig rig({QStringLiteral("ttyS0"), QStringLiteral("ttyACM0 KRV836 Eval-836"), QStringLiteral("ttyACM1 Eval-836 #2"),
             QStringLiteral("ttyS1")});
    // With two entries carrying Eval-836, the later one, index 2, is preselected; opening uses its
    // first word under /dev.
    QCOMPARE(rig.form.CbComPort->currentIndex(), 2); // the last board entry
    rig.open();
    QCOMPARE(rig.port.device, QStringLiteral("/dev/ttyACM1"));
}

void TestMainWindowLink::pollFillsDisplays()
{
    Rig rig;
    rig.open();
    // Waits for the poll to fill the connection label; the other displays are then compared
    // without waiting.
    QTRY_COMPARE(rig.form.StaticConnection->text(), QStringLiteral("KRV836 V1.05"));
    // Register 0x01's 0xFFFFFF9C read as a signed 32-bit value is -100.
    QCOMPARE(rig.text("StaticXActual"), QStringLiteral("-100"));
    QCOMPARE(rig.text("StaticPidE"), QStringLiteral("-1"));
    QCOMPARE(rig.text("StaticMode"), QStringLiteral("0000000000"));
    QCOMPARE(rig.find<TODLedLittle>("LedStatusTargPos")->LedColor(), lcCyan);
    QCOMPARE(rig.find<TODLedLittle>("LedStatusTargVel")->LedColor(), lcDarkCyan);
    QCOMPARE(rig.find<TODLedLittle>("LedStatusVelZero")->LedColor(), lcCyan);
    QCOMPARE(rig.find<TODLedLittle>("LedStatusEncWarndist")->LedColor(), lcCyan);
    // Entry 6 is read only on request.
    QCOMPARE(rig.text("StaticEncStatus"), QStringLiteral("0"));
    // Changed after the poll has run, so 77 can only appear through the button's own read.
    rig.board.registers[0x13] = 77;
    QTest::mouseClick(rig.find<QPushButton>("BtnCheckEncStatus"), Qt::LeftButton);
    QTRY_COMPARE(rig.text("StaticEncStatus"), QStringLiteral("77"));
}

void TestMainWindowLink::sendShowsValue_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("changed"); // display=text pairs that must change
    QTest::addColumn<QStringList>("unchanged");
    // Each row selects a register by page and list position, sets its editor, and names displays
    // that must show a text after Send and displays that must keep theirs; AMAX_DMAX writes one
    // value that three displays show, while D_STOP keeps its text.
    QTest::newRow("V_MAX") << int(PageRampGen) << 2 << "EditVMax" << "1000" << QStringList{"StaticVMax=1000"}
                           << QStringList{"StaticVTarget"};
    QTest::newRow("X_TARGET negative") << int(PageRampGen) << 8 << "EditXTarget" << "-100"
                                       << QStringList{"StaticXTarget=-100"} << QStringList{};
    QTest::newRow("AMAX_DMAX") << int(PageRampGen) << 11 << "EditAMaxDMax" << "1000"
                               << QStringList{"StaticAMaxDMax=1000", "StaticAMax=1000", "StaticDMax=1000"}
                               << QStringList{"StaticDStop"};
    // Rows marked "is the poll's" are registers whose display Send leaves alone, so the typed
    // value must not appear.
    QTest::newRow("X_ACTUAL is the poll's") << int(PageRampGen) << 1 << "EditXActual" << "5" << QStringList{}
                                            << QStringList{"StaticXActual"};
    QTest::newRow("ENC_CONST") << int(PageEncoder) << 0 << "EditEncConst" << "12" << QStringList{"StaticEncConst=12"}
                               << QStringList{"StaticEncDiv"};
    QTest::newRow("PULSE_XSTEP_DIV") << int(PageStepDir) << 1 << "EditPulseXStepDiv" << "8"
                                     << QStringList{"StaticPulseXStepDiv=8"} << QStringList{"StaticPulseMax"};
    QTest::newRow("PULSE_MAX") << int(PageStepDir) << 0 << "EditPulseMax" << "3" << QStringList{"StaticPulseMax=3"}
                               << QStringList{"StaticPulseXStepDiv"};
    QTest::newRow("MICROSTEP_ADDR is the poll's") << int(PageStepDir) << 3 << "EditMicrostepAddr" << "9"
                                                  << QStringList{} << QStringList{"StaticMicrostepAddr"};
    QTest::newRow("STALL_THRESH is the poll's") << int(PageSequencer) << 2 << "EditStallThreshold" << "3"
                                                << QStringList{} << QStringList{"StaticStallThreshold"};
    QTest::newRow("CHOP_CLOCK_DIV") << int(PageSequencer) << 3 << "EditChopClkDiv" << "300"
                                    << QStringList{"StaticChopClkDiv=300"} << QStringList{};
    QTest::newRow("POS_LIMIT_R") << int(PageRefSwitch) << 2 << "EditPosLimitRight" << "-7"
                                 << QStringList{"StaticPosLimitRight=-7"} << QStringList{"StaticPosLimitLeft"};
}

void TestMainWindowLink::sendShowsValue()
{
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(QString, spin);
    QFETCH(QString, typed);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, unchanged);
    Rig rig;
    rig.open();
    rig.select(page, position);
    // The columns hold QStrings while find takes a const char pointer, hence the Latin-1
    // conversions.
    rig.find<IntSpinEdit>(spin.toLatin1().constData())->setValue(typed.toInt());
    QMap<QString, QString> before;
    for (const QString &name : unchanged)
        before[name] = rig.text(name.toLatin1().constData());
    rig.form.TimerActions->stop(); // keep the poll from writing the displays under test
    QCOMPARE(rig.send(), QString());
    for (const QString &pair : changed) {
        const QStringList nameText = pair.split('=');
        QCOMPARE(rig.text(nameText[0].toLatin1().constData()), nameText[1]);
    }
    for (const QString &name : unchanged)
        QCOMPARE(rig.text(name.toLatin1().constData()), before[name]);
    // Send starts the action timer again even though it was stopped before the click.
    QVERIFY(rig.form.TimerActions->isActive());
}

void TestMainWindowLink::sendRulesForSpecialRegisters()
{
    Rig rig;
    rig.open();
    // The poll stays stopped for the whole test, so only the sends change the displays.
    rig.form.TimerActions->stop();

    rig.select(PageEncoder, 2);
    auto *encMode = rig.find<TCheckedComboBinary>("CbEncClrMode");
    // Bits 13 and 0 together show as 10000000000001, and the divider shows /10000; without bit 13
    // it shows /65536.
    encMode->SetItemChecked(13, true);
    encMode->SetItemChecked(0, true);
    rig.send();
    QCOMPARE(rig.text("StaticEncClrMode"), QStringLiteral("10000000000001"));
    QCOMPARE(rig.text("StaticEncDiv"), QStringLiteral(" /10000"));
    encMode->SetItemChecked(13, false);
    rig.send();
    QCOMPARE(rig.text("StaticEncDiv"), QStringLiteral(" /65536"));

    rig.select(PageEncoder, 6);
    auto *angle = rig.find<QComboBox>("CbVEncUsSelAngle");
    angle->setFocus();
    // Key_Down moves the angle choice to the next item, which the ten-digit display then shows as
    // 0100000000.
    QTest::keyClick(angle, Qt::Key_Down);
    rig.send();
    QCOMPARE(rig.text("StaticVEncUsSel"), QStringLiteral("0100000000"));

    rig.select(PageSequencer, 1);
    rig.find<IntSpinEdit>("EditCurrentCtrlOp")->setValue(10);
    rig.find<IntSpinEdit>("EditCurrentCtrlStdby")->setValue(3);
    rig.find<QCheckBox>("CheckCurrentCtrlOpMD")->setChecked(true);
    rig.send();
    // Op 10, standby 3 and the Op MD flag go out as a write to address byte 0xD5 with data
    // 0x0000038A; the displays show 10 and 3, the Op MD LED cyan and the standby one dark cyan.
    QCOMPARE(rig.lastFrame().toHex(' '), QByteArray("01 40 00 d5 00 00 03 8a a3"));
    QCOMPARE(rig.text("StaticCurrentCtrlOp"), QStringLiteral("10"));
    QCOMPARE(rig.text("StaticCurrentCtrlStdby"), QStringLiteral("3"));
    QCOMPARE(rig.find<TODLedLittle>("LedCurrentCtrlOpMD")->LedColor(), lcCyan);
    QCOMPARE(rig.find<TODLedLittle>("LedCurrentCtrlStdbyMD")->LedColor(), lcDarkCyan);

    rig.select(PageInterrupt, 0);
    rig.find<TCheckedComboBinary>("CbInterruptMask")->SetItemChecked(7, true);
    rig.send();
    QCOMPARE(rig.text("StaticInterruptMask"), QStringLiteral("10000000"));

    rig.select(PageStepDir, 2);
    rig.find<TCheckedComboBinary>("CbStepDirMode")->SetItemChecked(0, true);
    rig.send();
    QCOMPARE(rig.text("StaticStepDirMode"), QStringLiteral("1"));

    // PID_ISUM is written as zero and its display never changes.
    rig.select(PagePID, 4);
    rig.send();
    // Address byte 0xA4 writes register 0x24, with all four data bytes zero whatever the editor
    // holds.
    QCOMPARE(rig.lastFrame().toHex(' '), QByteArray("01 40 00 a4 00 00 00 00 e5"));
    QCOMPARE(rig.text("StaticPidISum"), QStringLiteral("0"));

    // "&Open" on the RAM page enables Send there: it writes the pending telegram, and no page
    // shows anything of it.
    rig.select(PagePID, 0);
    // P set to 77 leaves a PID telegram pending; Close, the RAM tab and Open then follow, and Send
    // must be enabled on the RAM page.
    rig.find<IntSpinEdit>("EditPidP")->setValue(77);
    QTest::mouseClick(rig.form.BtnClose, Qt::LeftButton);
    clickTab(rig.form, PageRAM);
    rig.open();
    QVERIFY(rig.form.BtnSend->isEnabled());
    rig.form.TimerActions->stop();
    QTRY_VERIFY(rig.form.link().LinkReady()); // no poll reply still to come
    // Gathers every telegram byte, every register-page label and every LED colour, so the before
    // and after lists cover all the displays.
    const auto shown = [&rig] {
        QStringList texts;
        for (QLabel *byte : rig.form.StaticSPI)
            texts << byte->text();
        for (RegisterPage *page : rig.form.RegisterPages) {
            for (QLabel *label : page->findChildren<QLabel *>())
                texts << label->text();
            for (TODLedLittle *led : page->findChildren<TODLedLittle *>())
                texts << QString::number(led->LedColor());
        }
        return texts;
    };
    const QStringList before = shown();
    QCOMPARE(rig.send(), QString());
    // The pending telegram goes out as a write with address byte 0xA0 and data 0x4D, the 77 set
    // above.
    QCOMPARE(rig.lastFrame().toHex(' '), QByteArray("01 40 00 a0 00 00 00 4d 2e"));
    QCOMPARE(rig.form.PageControl->currentIndex(), int(PageRAM));
    QCOMPARE(shown(), before);
    QVERIFY(rig.form.BtnSend->isEnabled()); // until the next page change
}

void TestMainWindowLink::sendFailureReports_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addColumn<int>("status");
    // "no reply" runs into the time limit; "status 99" gets a reply whose status the window
    // reports as an error.
    QTest::newRow("no reply") << false << 100;
    QTest::newRow("status 99") << true << 99;
}

void TestMainWindowLink::sendFailureReports()
{
    QFETCH(bool, answering);
    QFETCH(int, status);
    FakeClock clock;
    Rig rig({QStringLiteral("ttyS0")}, &clock);
    rig.open();
    rig.form.TimerActions->stop();
    rig.select(PageRampGen, 2);
    rig.find<IntSpinEdit>("EditVMax")->setValue(1000);
    rig.board.answering = answering;
    rig.board.status = uint8_t(status);
    // The clock runs fast, so the one-second limit passes at once.
    QTimer fast;
    // Each 1 ms tick adds 300 ms to the fake clock, so a one-second limit is passed after four
    // ticks.
    QObject::connect(&fast, &QTimer::timeout, [&clock] { clock.t += 300; });
    fast.start(1);
    QCOMPARE(rig.send(), QStringLiteral("Communication error!"));
    QCOMPARE(rig.form.StaticConnection->text(), QStringLiteral("Communication error!"));
    // A failed send leaves the V_MAX display at 0, not the 1000 that was set.
    QCOMPARE(rig.text("StaticVMax"), QStringLiteral("0"));
    // The link is free again: the poll's next request goes out.
    QVERIFY(rig.form.TimerActions->isActive());
    const qsizetype frames = rig.board.frames.size();
    QTRY_VERIFY(rig.board.frames.size() > frames);
    // Bit 7 clear: the frame after the failure is a read, not the write sent again.
    QCOMPARE(uint8_t(rig.board.frames.last()[3]) & 0x80, 0);
}

void TestMainWindowLink::secondExchangeCannotStartWhileOneWaits()
{
    FakeClock clock;
    Rig rig({QStringLiteral("ttyS0")}, &clock);
    rig.open();
    rig.form.TimerActions->stop();
    rig.board.answering = false;
    // Stays -1 if the meanwhile callback never runs, which the later compare with 0 would catch.
    int framesDuringWait = -1;
    QList<bool> enabledDuringWait;
    const QString message = rig.clickAndWait(rig.form.BtnSend, [&] {
        const int before = int(rig.board.frames.size());
        clickTab(rig.form, PageEncoder); // a page change does not make Send clickable again
        for (const char *name : {"BtnSend", "BtnRAMRead", "BtnRAMWrite"})
            enabledDuringWait << rig.find(name)->isEnabled();
        // Called directly, bypassing the disabled buttons, to show the handlers themselves refuse
        // to start a second exchange.
        rig.form.BtnSendClick();
        rig.form.BtnRAMReadClick();
        framesDuringWait = int(rig.board.frames.size()) - before;
        clock.t += 5000; // let the first send give up
    });
    QCOMPARE(message, QStringLiteral("Communication error!"));
    QCOMPARE(enabledDuringWait, QList<bool>({false, false, false}));
    QCOMPARE(framesDuringWait, 0);
    // The one write, and neither a second nor a RAM read (the poll reads again afterwards).
    const auto written = std::count_if(rig.board.frames.begin(), rig.board.frames.end(), [](const QByteArray &frame) {
        // Counts frames that write (bit 7 set) or that read address 0x60 or 0x7F; exactly one such
        // frame may have gone out.
        return (uint8_t(frame[3]) & 0x80) || uint8_t(frame[3]) == 0x60 || uint8_t(frame[3]) == 0x7F;
    });
    QCOMPARE(written, 1);
    for (const char *name : {"BtnSend", "BtnRAMRead", "BtnRAMWrite"})
        QVERIFY2(rig.find(name)->isEnabled(), name);
}

void TestMainWindowLink::stuckPortIsClosedAsLost()
{
    Rig rig;
    rig.open();
    rig.port.outputQueue = 5; // nothing leaves the port any more
    QTRY_VERIFY(!rig.port.opened);
    checkState(rig, false);
    QCOMPARE(rig.form.StaticConnection->text(), QStringLiteral("Communication error!"));
    QCOMPARE(rig.port.drainWaitMs, int(BoardLink::OutputDrainLimitMs)); // waited once, not at every tick
}

void TestMainWindowLink::transferEndsWithTheDeviceOrTheWindow_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<QString>("message");
    QTest::newRow("device lost") << false << QStringLiteral("Communication error!");
    QTest::newRow("window closed") << true << QString();
}

void TestMainWindowLink::transferEndsWithTheDeviceOrTheWindow()
{
    QFETCH(bool, closeWindow);
    QFETCH(QString, message);
    // A silent board: the read waits for its first reply when the device goes or the window closes.
    Rig rig({QStringLiteral("ttyS0")});
    rig.open();
    rig.board.answering = false;
    // The timer fires only once the event loop runs, after the click below has started the read.
    QTimer::singleShot(20, [&] {
        if (closeWindow)
            rig.form.close();
        else
            emit rig.port.deviceLost();
    });
    QString shown;
    const auto watch = onNextModal([&shown](QWidget *modal) {
        if (auto *form = qobject_cast<TMessageForm *>(modal))
            shown = form->Message->text();
        qobject_cast<QDialog *>(modal)->done(1);
    });
    rig.form.PageControl->setCurrentIndex(PageRAM);
    QTest::mouseClick(rig.form.TabRAMPage->BtnRAMRead, Qt::LeftButton);
    // Both endings must finish the job and close the port.
    QVERIFY(JobEnds(rig.form.board()));
    QCOMPARE(shown, message);
    QVERIFY(!rig.port.opened);
    // Closing the window ends the transfer without a dialog and hides the window; a lost device
    // shows the error and leaves it visible.
    QCOMPARE(rig.form.isVisible(), !closeWindow);
}

void TestMainWindowLink::closeDuringSendEndsIt()
{
    FakeClock clock;
    Rig rig({QStringLiteral("ttyS0")}, &clock);
    rig.open();
    rig.form.TimerActions->stop();
    rig.board.answering = false;
    // Close is clicked while Send still waits for the silent board.
    const QString message =
        rig.clickAndWait(rig.form.BtnSend, [&] { QTest::mouseClick(rig.form.BtnClose, Qt::LeftButton); });
    QCOMPARE(message, QString()); // no error dialog for a port the user closed
    checkState(rig, false);
    QCOMPARE(clock.t, 0u); // no one-second wait ran
}

void TestMainWindowLink::lostDeviceClosesPort()
{
    Rig rig;
    rig.open();
    // The loss comes with no open dialog expected; the controls return to closed and the
    // connection label shows the error.
    emit rig.port.deviceLost();
    checkState(rig, false);
    QCOMPARE(rig.form.StaticConnection->text(), QStringLiteral("Communication error!"));
    rig.open(); // the user can open again
    checkState(rig, true);
}

void TestMainWindowLink::currentCtrlShowsWhatWasSent()
{
    Rig rig;
    rig.open();
    rig.form.TimerActions->stop();
    rig.select(PageSequencer, 1);
    rig.find<IntSpinEdit>("EditCurrentCtrlOp")->setValue(10);
    rig.find<IntSpinEdit>("EditCurrentCtrlStdby")->setValue(3);
    rig.find<QCheckBox>("CheckCurrentCtrlOpMD")->setChecked(true);
    // The user changes the editors while the send waits; the reply comes after that.
    rig.board.answering = false;
    const QString message = rig.clickAndWait(rig.form.BtnSend, [&] {
        rig.find<IntSpinEdit>("EditCurrentCtrlOp")->setValue(5);
        rig.find<IntSpinEdit>("EditCurrentCtrlStdby")->setValue(7);
        rig.find<QCheckBox>("CheckCurrentCtrlOpMD")->setChecked(false);
        rig.find<QCheckBox>("CheckCurrentCtrlStdbyMD")->setChecked(true);
        // The reply to the last frame arrives only after all four editors have changed.
        rig.port.arrive(replyTo(rig.lastFrame(), 0));
    });
    QCOMPARE(message, QString());
    QCOMPARE(rig.lastFrame().toHex(' '), QByteArray("01 40 00 d5 00 00 03 8a a3"));
    // The displays show 10, 3 and the Op MD LED from the telegram sent, not the 5, 7 and standby
    // flag now in the editors.
    QCOMPARE(rig.text("StaticCurrentCtrlOp"), QStringLiteral("10"));
    QCOMPARE(rig.text("StaticCurrentCtrlStdby"), QStringLiteral("3"));
    QCOMPARE(rig.find<TODLedLittle>("LedCurrentCtrlOpMD")->LedColor(), lcCyan);
    QCOMPARE(rig.find<TODLedLittle>("LedCurrentCtrlStdbyMD")->LedColor(), lcDarkCyan);
}
