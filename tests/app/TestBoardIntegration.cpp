#include "Tests.h"

#include "app/Eval836Main.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "registers/RegisterPage.h"
#include "sim/BoardModel.h"
#include "sim/PtyBoardServer.h"
#include "widgets/IntSpinEdit.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The program's own serial port talking to the simulated board over a pseudo-terminal.
struct BoardRig {
    PtyBoardServer board;
    Comm32 port;
    std::unique_ptr<TFormEval836Main> form;

    bool start()
    {
        if (!board.start())
            return false;
        const QStringList ports{board.devicePath() + QStringLiteral(" Eval-836 sim")};
        form = std::make_unique<TFormEval836Main>(&port, nullptr, [ports] { return ports; });
        form->show();
        QTest::mouseClick(form->BtnOpen, Qt::LeftButton);
        return port.isOpen();
    }
    QString connection() const { return form->StaticConnection->text(); }
};

} // namespace

void TestBoardIntegration::pollAndSendOverPseudoTerminal()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.connection(), QStringLiteral("KRV836 V1.05"), 5000);

    rig.board.withModel([](BoardModel &model) { model.setReg(0x01, uint32_t(-250)); });
    QTRY_COMPARE_WITH_TIMEOUT(rig.form->findChild<QLabel *>("StaticXActual")->text(), QStringLiteral("-250"), 5000);

    auto *page = rig.form->RegisterPages[PageRampGen];
    page->findChild<QGroupBox *>("RGRampRegisters")->findChildren<QRadioButton *>().at(2)->click();
    rig.form->findChild<IntSpinEdit *>("EditVMax")->setValue(1000);
    QCOMPARE(rig.form->pendingTelegram().telegram(), (SpiTelegram{0x83, 0x00, 0x00, 0x03, 0xE8}));
    QTest::mouseClick(rig.form->BtnSend, Qt::LeftButton);
    QCOMPARE(rig.form->findChild<QLabel *>("StaticVMax")->text(), QStringLiteral("1000"));
    uint32_t vmax = 0;
    rig.board.withModel([&vmax](BoardModel &model) { vmax = model.reg(0x03); });
    QCOMPARE(vmax, 1000u);
    QVERIFY(rig.form->TimerActions->isActive());
}

void TestBoardIntegration::droppedReplyRecovers()
{
    BoardRig rig;
    QVERIFY(rig.start());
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
