#include "Tests.h"

#include "FakePort.h"
#include "ModalHelper.h"
#include "app/Eval836Main.h"
#include "calc/ui/Eval836Calculate.h"
#include "link/PortNames.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"
#include "settings/RememberedSettings.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BoardItem = QStringLiteral("ttyUSB0 KRV836 Eval-836");
const QString Other = QStringLiteral("ttyUSB1 USB Serial");

// A window whose port list is whatever the test says it is at each reading.
struct ListRig {
    FakePort port;
    std::shared_ptr<QStringList> devices = std::make_shared<QStringList>(QStringList{QStringLiteral("ttyS0"), BoardItem, Other});
    TFormEval836Main form{&port, nullptr, [list = devices] { return *list; }};

    ListRig()
    {
        port.responder = [](const QByteArray &request) { return replyTo(request, 0); };
        form.show();
    }
};

} // namespace

void TestDesktopBehaviour::portListFollowsDevices()
{
    ListRig rig;
    rig.form.CbComPort->setCurrentIndex(2);
    *rig.devices = {QStringLiteral("ttyACM0"), BoardItem, Other};
    rig.form.refreshPorts();
    QCOMPARE(rig.form.CbComPort->count(), 3);
    QCOMPARE(rig.form.CbComPort->currentText(), Other); // kept where it still is
    *rig.devices = {QStringLiteral("ttyACM0"), BoardItem};
    rig.form.refreshPorts();
    QCOMPARE(rig.form.CbComPort->currentText(), BoardItem); // gone: the board is preselected

    // A device node coming or going in the watched folder reads the list again.
    QTemporaryDir dev;
    rig.form.watchDevices(dev.path());
    *rig.devices = {BoardItem, Other, QStringLiteral("ttyUSB2 USB Serial")};
    QFile node(dev.filePath(QStringLiteral("ttyUSB2")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    QTRY_COMPARE_WITH_TIMEOUT(rig.form.CbComPort->count(), 3, 5000);
    QCOMPARE(rig.form.CbComPort->currentText(), BoardItem);

    // While the port is open the list stays as it is.
    QTest::mouseClick(rig.form.BtnOpen, Qt::LeftButton);
    *rig.devices = {Other};
    rig.form.refreshPorts();
    QCOMPARE(rig.form.CbComPort->count(), 3);
}

void TestDesktopBehaviour::lostBoardIsOfferedBack()
{
    ListRig rig;
    QTest::mouseClick(rig.form.BtnOpen, Qt::LeftButton);
    QVERIFY(rig.port.isOpen());
    const auto unplugAndReplug = [&rig] {
        emit rig.port.deviceLost();
        *rig.devices = {QStringLiteral("ttyS0"), Other};
        rig.form.refreshPorts();
        *rig.devices = {QStringLiteral("ttyS0"), BoardItem, Other};
        rig.form.refreshPorts();
    };

    // Asked, and told to reopen from now on.
    QString question;
    auto watch = onNextModal([&question](QWidget *modal) {
        question = modal->findChild<QLabel *>(QStringLiteral("Message"))->text();
        modal->findChild<QPushButton *>(QStringLiteral("YesToAll"))->click();
    });
    unplugAndReplug();
    QCOMPARE(question, QStringLiteral("The board is back on \"/dev/ttyUSB0\".\nReopen the port?"));
    QVERIFY(rig.port.isOpen());
    QCOMPARE(rig.port.device, QStringLiteral("/dev/ttyUSB0"));

    // The next time it is reopened without a question.
    question.clear();
    watch = onNextModal([&question](QWidget *modal) {
        question = QStringLiteral("asked");
        modal->close();
    });
    unplugAndReplug();
    QVERIFY(rig.port.isOpen());
    QVERIFY(question.isEmpty());
}

void TestDesktopBehaviour::settingsCarryOverToTheNextRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("krv836-eval.conf"));
    {
        QSettings settings(path, QSettings::IniFormat);
        ListRig rig;
        rig.form.rememberIn(settings);
        rig.form.CbComPort->setCurrentIndex(2);
        QTest::mouseClick(rig.form.BtnOpen, Qt::LeftButton);
        rig.form.BtnRAMCalculateClick();
        rig.form.calculator()->EditExpression->setText(QStringLiteral("4095*x/8191"));
        rig.form.calculator()->EditOffset->setValue(-7);
        // The first move after showing is taken for the window system's framing, which the
        // window answers by centring itself; the user's move comes after it.
        rig.form.move(1, 1);
        QTRY_VERIFY(!rig.form.findChild<QObject *>(QStringLiteral("FramePlacer")));
        rig.form.move(60, 40);
        rig.form.close();
    }
    QSettings settings(path, QSettings::IniFormat);
    ListRig rig;
    rig.form.rememberIn(settings);
    QCOMPARE(rig.form.CbComPort->currentText(), Other); // not the board: the port used last
    QCOMPARE(rig.form.pos(), QPoint(60, 40));
    rig.form.BtnRAMCalculateClick();
    QCOMPARE(rig.form.calculator()->EditExpression->text(), QStringLiteral("4095*x/8191"));
    QCOMPARE(rig.form.calculator()->EditOffset->Value(), -7);
}

void TestDesktopBehaviour::simulatorWinsOverTheRememberedPort()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("krv836-eval.conf")), QSettings::IniFormat);
    RememberedSettings(settings).setLastPort(QStringLiteral("ttyS0"));
    const QString simulator = SimulatorPortItem(QStringLiteral("/dev/pts/7"));
    const QStringList discovered{QStringLiteral("ttyS0"), Other};

    FakePort plainPort;
    TFormEval836Main plain(&plainPort, nullptr, [&discovered] { return discovered; });
    plain.rememberIn(settings);
    QCOMPARE(plain.CbComPort->currentText(), QStringLiteral("ttyS0"));

    // Started with --simulate: the simulator is listed last and stays selected.
    FakePort simulatedPort;
    TFormEval836Main simulated(&simulatedPort, nullptr, [&] { return discovered + QStringList{simulator}; });
    simulated.rememberIn(settings);
    QCOMPARE(simulated.CbComPort->currentText(), simulator);
}
