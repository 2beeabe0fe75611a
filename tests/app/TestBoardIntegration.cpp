#include "Tests.h"

#include "BoardKinds.h"

#include "BoardRig.h"
#include "app/Eval836Main.h"
#include "calc/ui/Eval836Calculate.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTable.h"
#include "ModalHelper.h"
#include "widgets/KRVLMsgBox.h"
#include "registers/RegisterMap.h"
#include "registers/ui/RegisterPage.h"
#include "registers/StatusPoll.h"
#include "sim/BoardModel.h"
#include "sim/PtyBoardServer.h"
#include "widgets/IntSpinEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Closes every modal window that comes up while it lives, noting what each said.
class ModalLog {
public:
    ModalLog()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *form = qobject_cast<TMessageForm *>(modal))
                shown << form->Message->text();
            else
                shown << QString::fromLatin1(modal->metaObject()->className());
            qobject_cast<QDialog *>(modal)->done(0);
        });
        m_timer.start();
    }
    QStringList shown;

private:
    QTimer m_timer;
};

QStringList chipPattern()
{
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << HexText(uint32_t((entry * 7 + 3) % 4096), 3);
    return cells;
}

// Shows the RAM page and opens the calculator on it with a table of 100s.
TFormEval836Calculate *openCalculator(BoardRig &rig)
{
    rig.form->PageControl->setCurrentIndex(PageRAM);
    QTest::mouseClick(rig.form->TabRAMPage->BtnRAMCalculate, Qt::LeftButton);
    TFormEval836Calculate *calc = rig.form->calculator();
    calc->EditExpression->setText(QStringLiteral("100"));
    return calc;
}

// Runs action once from the event loop when the board has served frames more frames from now on.
class AfterFrames {
public:
    AfterFrames(PtyBoardServer &board, uint64_t frames, std::function<void()> action)
    {
        const uint64_t from = board.framesServed();
        QObject::connect(&m_timer, &QTimer::timeout, [this, &board, from, frames, action] {
            if (board.framesServed() - from < frames)
                return;
            m_timer.stop();
            action();
            done = true;
        });
        m_timer.start(0);
    }
    bool done = false;

private:
    QTimer m_timer;
};

// Whether the RAM page takes edits, loads, saves and calculated tables.
void checkRamPageFree(TFormEval836Main &form)
{
    RamPage *page = form.TabRAMPage;
    QVERIFY(!page->linkBusy());
    QVERIFY(page->BtnRAMLoad->isEnabled());
    QVERIFY(page->BtnRAMSave->isEnabled());
    QVERIFY(page->BtnRAMCalculate->isEnabled());
    QCOMPARE(page->StringGridRAM->editTriggers(), QAbstractItemView::AllEditTriggers);
    QVERIFY(!form.board().jobRunning());
    TFormEval836Calculate *calc = form.calculator();
    calc->EditExpression->setText(QStringLiteral("x/4"));
    calc->BtnCalculateExpression->click();
    QCoreApplication::processEvents(); // the posted hand-over
    QCOMPARE(page->cellTexts(), RamCellTexts(calc->table().RamValues));
}

} // namespace

void TestBoardIntegration::pollAndSendOverPseudoTerminal_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::pollAndSendOverPseudoTerminal()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    QVERIFY2(rig.start(unfilled), qPrintable(rig.board.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);

    rig.board.withModel([](BoardModel &model) { model.setReg(0x01, uint32_t(-250)); });
    QTRY_COMPARE_WITH_TIMEOUT(rig.form->findChild<QLabel *>("StaticXActual")->text(), QStringLiteral("-250"), 5000);

    auto *page = rig.form->RegisterPages[PageRampGen];
    page->findChild<QGroupBox *>("RGRampRegisters")->findChildren<QRadioButton *>().at(2)->click();
    rig.form->findChild<IntSpinEdit *>("EditVMax")->setValue(1000);
    QCOMPARE(rig.form->pendingTelegram().telegram(), (SpiTelegram{0x83, 0x00, 0x00, 0x03, 0xE8}));
    QTest::mouseClick(rig.form->BtnSend, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QCOMPARE(rig.form->findChild<QLabel *>("StaticVMax")->text(), QStringLiteral("1000"));
    uint32_t vmax = 0;
    rig.board.withModel([&vmax](BoardModel &model) { vmax = model.reg(0x03); });
    QCOMPARE(vmax, 1000u);
    QVERIFY(rig.form->TimerActions->isActive());
}

void TestBoardIntegration::droppedReplyRecovers_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::droppedReplyRecovers()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    QVERIFY(rig.start(unfilled));
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    rig.board.dropNext(1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("Communication error!"), 5000);
    // The next pass reads the version again.
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
}

void TestBoardIntegration::hangUpClosesPortOnce()
{
    BoardRig rig;
    QVERIFY(rig.start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    QSignalSpy lost(&rig.port, &BytePort::deviceLost);
    rig.board.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.port.isOpen(), 5000);
    QCOMPARE(rig.connection(), QStringLiteral("Communication error!"));
    QVERIFY(rig.form->BtnOpen->isEnabled());
    QVERIFY(!rig.form->TimerActions->isActive());
    QTest::qWait(200); // no further reports once the port is closed
    QCOMPARE(lost.count(), 1);
}

void TestBoardIntegration::ramWriteThenRead_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::ramWriteThenRead()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    QVERIFY(rig.start(unfilled));
    RamPage *page = rig.form->TabRAMPage;
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << HexText(uint32_t((entry * 13 + 7) % 4096), 3);
    page->setCellTexts(cells);
    QTest::mouseClick(page->BtnRAMWrite, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QCOMPARE(page->ProgressBarRAM->value(), RamEntries - 1);
    uint16_t written = 0;
    rig.board.withModel([&written](BoardModel &model) { written = model.ram(1234); });
    QCOMPARE(written, uint16_t((1234 * 13 + 7) % 4096));

    page->setCellTexts(QStringList(RamEntries, QString()));
    QTest::mouseClick(page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QCOMPARE(page->cellTexts(), cells);
    QVERIFY(rig.form->TimerActions->isActive());
}

void TestBoardIntegration::droppedReplyIsAskedAgain_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::droppedReplyIsAskedAgain()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    QVERIFY(rig.start(unfilled));
    RamPage *page = rig.form->TabRAMPage;
    rig.board.withModel([](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            model.setRam(entry, uint16_t(0x100 + entry % 0x100));
    });
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    const ModalLog log;
    // Replies to requests 0..600 come, the next one is lost: the read takes its entries again,
    // well before a second has passed, and ends with every entry.
    const AfterFrames lose(rig.board, 601, [&] { rig.board.dropNext(1); });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QVERIFY(lose.done);
    QCOMPARE(log.shown, QStringList());
    const QStringList cells = page->cellTexts();
    for (int entry = 0; entry < RamEntries; ++entry)
        QCOMPARE(cells[entry], HexText(uint32_t(0x100 + entry % 0x100), 3));
    QCOMPARE(rig.connection(), QStringLiteral("KRV836 V1.05"));
    QVERIFY(rig.form->TimerActions->isActive());
}

void TestBoardIntegration::lateReplyIsNotShownForAnotherRegister_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::lateReplyIsNotShownForAnotherRegister()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    // Every polled register holds a value of its own, and nothing moves.
    rig.board.withModel([](BoardModel &model) {
        for (uint8_t address : {Reg::MODE, Reg::X_ACTUAL, Reg::X_ENC, Reg::ENC_LATCH, Reg::X_LATCH, Reg::VENC_US_POS,
                                Reg::PID_V_ACTUAL, Reg::MICROSTEP_ADDR, Reg::SWITCH_MODE, Reg::SEQ_MODE,
                                Reg::DRIVER_STATUS_FLAGS, Reg::INTERRUPT_FLAG})
            model.setReg(address, 0x100 + address);
        model.setReg(Reg::X_TARGET, 0x100 + Reg::X_ACTUAL);
    });
    QVERIFY(rig.start(unfilled));
    QList<QString> wrong;
    QObject::connect(&rig.form->poll(), &StatusPoll::entryRead, [&](int index, uint32_t word) {
        const uint8_t address = rig.form->poll().entry(index).Address;
        uint32_t expected = 0;
        rig.board.withModel([&](BoardModel &model) { expected = model.reg(address); });
        if (word != expected)
            wrong << QStringLiteral("%1: %2").arg(address, 2, 16).arg(word, 8, 16);
    });
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    // The reply comes after the watchdog gave up and the same register was asked again; the
    // reply to that second request then comes while the next register is asked for.
    rig.board.delayNext(1, 1100);
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("Communication error!"), 5000);
    rig.board.duplicateNext(5, 2);
    rig.board.wrongAddressNext(2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    QTest::qWait(300);
    QCOMPARE(wrong.join(QStringLiteral("; ")), QString());
}

void TestBoardIntegration::doubledRamReplyShiftsNoCell_data()
{
    AddBoardKinds();
}

void TestBoardIntegration::doubledRamReplyShiftsNoCell()
{
    QFETCH(bool, unfilled);
    BoardRig rig;
    QVERIFY(rig.start(unfilled));
    RamPage *page = rig.form->TabRAMPage;
    rig.board.withModel([](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            model.setRam(entry, uint16_t((entry * 7 + 3) % 4096));
    });
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    const uint64_t before = rig.board.framesServed();
    // Two replies come twice, the second time a little later, when the next request may have
    // gone out; paced like the real line, so that the doubled reply arrives on its own.
    QTimer trigger;
    QObject::connect(&trigger, &QTimer::timeout, [&] {
        const uint64_t served = rig.board.framesServed() - before;
        if (served >= 150 && !rig.board.isPaced()) {
            rig.board.setPaced(true);
            rig.board.duplicateNext(2, 1);
        } else if (served >= 170) {
            rig.board.setPaced(false);
            trigger.stop();
        }
    });
    trigger.start(0);
    QTest::mouseClick(page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QCOMPARE(page->ProgressBarRAM->value(), RamEntries - 1);
    const QStringList cells = page->cellTexts();
    for (int entry = 0; entry < RamEntries; ++entry)
        QCOMPARE(cells[entry], HexText(uint32_t((entry * 7 + 3) % 4096), 3));
}

void TestBoardIntegration::closeEndsAWaitOnTheRealPort()
{
    BoardRig rig;
    QVERIFY(rig.start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);
    rig.board.stop(); // the board falls silent: the send waits on the port for its reply
    QString message;
    const auto watch = onNextModal([&message](QWidget *modal) {
        message = qobject_cast<TMessageForm *>(modal)->Message->text();
        qobject_cast<QDialog *>(modal)->done(1);
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(rig.form->BtnSend, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseClick(rig.form->BtnClose, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    // Ended by the click, not by the time limit, which would have reported the error.
    QVERIFY(clock.elapsed() < 900);
    QCOMPARE(message, QString());
    QVERIFY(!rig.port.isOpen());
}


void TestBoardIntegration::inputDuringTransferChangesNoTable_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("shown");
    const QStringList refused{
        QStringLiteral("The RAM table cannot take the calculated values while data is exchanged with the "
                       "board.\nClick Calculate or Evaluate again when the exchange has ended.")};
    QTest::newRow("read, Evaluate") << false << "Evaluate" << refused;
    QTest::newRow("read, Load") << false << "Load" << QStringList();
    QTest::newRow("read, Save") << false << "Save" << QStringList();
    QTest::newRow("read, typing into a cell") << false << "type" << QStringList();
    QTest::newRow("write, Evaluate") << true << "Evaluate" << refused;
    QTest::newRow("write, typing into a cell") << true << "type" << QStringList();
}

void TestBoardIntegration::inputDuringTransferChangesNoTable()
{
    QFETCH(bool, write);
    QFETCH(QString, input);
    QFETCH(QStringList, shown);
    BoardRig rig;
    QVERIFY(rig.start());
    RamPage *page = rig.form->TabRAMPage;
    TFormEval836Calculate *calc = openCalculator(rig);
    const QStringList table = chipPattern();
    if (write)
        page->setCellTexts(table);
    else
        rig.board.withModel([&table](BoardModel &model) {
            for (int entry = 0; entry < RamEntries; ++entry)
                model.setRam(entry, uint16_t(table[entry].toUInt(nullptr, 16)));
        });
    QTableWidget *grid = page->StringGridRAM;
    grid->setCurrentCell(3, 3);

    const AfterFrames during(rig.board, 200, [&] {
        if (input == QStringLiteral("Evaluate"))
            QTest::mouseClick(calc->BtnCalculateExpression, Qt::LeftButton);
        else if (input == QStringLiteral("Load"))
            QTest::mouseClick(page->BtnRAMLoad, Qt::LeftButton);
        else if (input == QStringLiteral("Save"))
            QTest::mouseClick(page->BtnRAMSave, Qt::LeftButton);
        else
            QTest::keyClick(grid, Qt::Key_7);
    });
    const ModalLog log;
    QTest::mouseClick(write ? page->BtnRAMWrite : page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QVERIFY(during.done);
    QCOMPARE(page->ProgressBarRAM->value(), RamEntries - 1);
    QCOMPARE(log.shown, shown);
    QVERIFY(!grid->indexWidget(grid->currentIndex())); // no editor was opened
    QCOMPARE(page->cellTexts(), table);
    QStringList chip;
    rig.board.withModel([&chip](BoardModel &model) {
        for (int entry = 0; entry < RamEntries; ++entry)
            chip << HexText(model.ram(entry), 3);
    });
    QCOMPARE(chip, table);
    checkRamPageFree(*rig.form);
}

void TestBoardIntegration::everyEndingFreesTheRamPage_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("shown");
    const QStringList error{QStringLiteral("Communication error!")};
    QTest::newRow("complete") << "complete" << QStringList();
    QTest::newRow("a reply lost, asked again") << "lost reply" << QStringList();
    QTest::newRow("the board lost") << "lost board" << error;
    QTest::newRow("the port closed") << "Close" << QStringList();
    QTest::newRow("the window closed") << "window" << QStringList();
}

void TestBoardIntegration::everyEndingFreesTheRamPage()
{
    QFETCH(QString, ending);
    QFETCH(QStringList, shown);
    BoardRig rig;
    QVERIFY(rig.start());
    RamPage *page = rig.form->TabRAMPage;
    rig.form->PageControl->setCurrentIndex(PageRAM);
    QTest::mouseClick(page->BtnRAMCalculate, Qt::LeftButton);

    bool busyDuring = false;
    const AfterFrames during(rig.board, 200, [&] {
        busyDuring = page->linkBusy() && !page->BtnRAMLoad->isEnabled() && !page->BtnRAMSave->isEnabled()
                     && !page->BtnRAMCalculate->isEnabled()
                     && page->StringGridRAM->editTriggers() == QAbstractItemView::NoEditTriggers;
        if (ending == QStringLiteral("lost reply"))
            rig.board.dropNext(1);
        else if (ending == QStringLiteral("lost board"))
            rig.board.hangUp();
        else if (ending == QStringLiteral("Close"))
            QTest::mouseClick(rig.form->BtnClose, Qt::LeftButton);
        else if (ending == QStringLiteral("window"))
            rig.form->close();
    });
    const ModalLog log;
    QTest::mouseClick(page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QVERIFY(during.done);
    QVERIFY(busyDuring);
    QCOMPARE(log.shown, shown);
    checkRamPageFree(*rig.form);
}

void TestBoardIntegration::transferGoesOnBehindAMessage()
{
    BoardRig rig;
    QVERIFY(rig.start());
    RamPage *page = rig.form->TabRAMPage;
    TFormEval836Calculate *calc = openCalculator(rig);
    // The calculator's table is refused with a message while the read runs; the message stays
    // open for half a second, and the read goes on meanwhile.
    uint64_t servedWhileOpen = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        watch.stop();
        const uint64_t opened = rig.board.framesServed();
        QTimer::singleShot(500, modal, [&, modal, opened] {
            servedWhileOpen = rig.board.framesServed() - opened;
            modal->done(0);
        });
    });
    watch.start();
    const AfterFrames during(rig.board, 200, [&] { QTest::mouseClick(calc->BtnCalculateExpression, Qt::LeftButton); });
    QTest::mouseClick(page->BtnRAMRead, Qt::LeftButton);
    QVERIFY(rig.jobEnds());
    QVERIFY(during.done);
    QVERIFY2(servedWhileOpen > 100, qPrintable(QString::number(servedWhileOpen)));
}
