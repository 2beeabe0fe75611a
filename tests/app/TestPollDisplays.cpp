/*
 * Checks that the main window's periodic poll carries each register's word to the controls that
 * display it, and that the check controls add their registers to the poll only on request. A
 * PollDisplayRig puts the form over a FakePort whose responder answers every request frame with
 * the word stored for the address in the frame's fourth byte, and logs each address asked for.
 * Passes are counted by reads of address 0x00. The data-driven display test shares one rig that
 * initTestCase fills, opens, triggers and waits two passes on before closing, so each of its rows
 * only reads controls. checkControlsArmOnRequestReads builds a fresh rig per row so that its read
 * counts start from zero.
 */
#include "FakePort.h"
#include "Tests.h"
#include "WindowDriver.h"

#include "app/Eval836Main.h"
#include "widgets/LedLittle.h"

#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>

// A board whose registers hold fixed words, under the main window: it answers each read from
// the register asked for and remembers the order of the requests.
struct PollDisplayRig {
    FakePort port;
    // Words returned per register address; QMap::value answers 0 for an address that was never
    // stored.
    QMap<uint8_t, uint32_t> registers;
    // Every address requested, in order and with repeats, so that reads() can count how often one
    // register was asked for.
    QList<uint8_t> asked;
    // Declared after port: members are built in declaration order, so the port exists before the
    // form takes its address, and they are destroyed in reverse order, so the form goes first.
    TFormEval836Main form;

    PollDisplayRig()
        : form(&port, nullptr, [] { return QStringList{QStringLiteral("ttyUSB0 KRV836 Eval-836")}; })
    {
        // Installed before the form is shown or opened, so that every frame the form sends from
        // its first pass is logged and answered.
        port.responder = [this](const QByteArray &frame) {
            const auto address = uint8_t(frame[3]);
            asked << address;
            return replyTo(frame, registers.value(address));
        };
        form.show();
    }

    void open()
    {
        // QVERIFY returns from open() only; on failure the caller carries on, although the test is
        // already marked failed.
        QTest::mouseClick(form.BtnOpen, Qt::LeftButton);
        QVERIFY(port.opened);
    }
    int reads(uint8_t address) const { return int(asked.count(address)); }
    // MODE is the first register of every pass.
    int passes() const { return reads(0x00); }
    // The target is counted from the passes seen so far, so this waits for count further passes.
    // For example, with 2 passes read and count 2, it waits until passes() reaches 4, for up to
    // QTRY_VERIFY's default 5 seconds.
    void waitPasses(int count)
    {
        const int until = passes() + count;
        QTRY_VERIFY(passes() >= until);
    }
};

namespace {

// What a control shows: a static text's text, an LED's state.
QString shown(QWidget *control)
{
    // A QLabel gives its text. Any other control is treated as an LED: lcCyan reads as lit,
    // lcDarkCyan as off, and any other colour as unset, so an LED the poll never wrote is told
    // apart from one it wrote off.
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    const TLedLittleColor colour = qobject_cast<TODLedLittle *>(control)->LedColor();
    if (colour == lcCyan)
        return QStringLiteral("lit");
    return colour == lcDarkCyan ? QStringLiteral("off") : QStringLiteral("unset");
}

// One row of the display test: the address polled, the word the fake board returns for it, and the
// controls fed from it with what each should show, paired by index.
struct PolledRegister {
    const char *row;
    uint8_t address;
    uint32_t word;
    QStringList controls;
    QStringList shown;
};

// Each polled register holds a word of its own, so that a value shown by the wrong control or
// decoder shows up as a wrong text or LED.
const QList<PolledRegister> &polledRegisters()
{
    // The words show the decoders at work. 0xFFFFFF9C read as signed 32 bits gives -100.
    // 0x01FFFFF6 read as 25-bit signed gives -10. The low ten bits of MODE's word 0xFFFFF2B5 are
    // 1010110101. 0x80000000 gives the lowest int32.
    static const QList<PolledRegister> list{
        {"MODE", 0x00, 0xFFFFF2B5, {"StaticMode"}, {"1010110101"}},
        {"X_ACTUAL", 0x01, 0xFFFFFF9C, {"StaticXActual"}, {"-100"}},
        {"V_ACTUAL", 0x02, 0xFFFFF82E, {"StaticVActual"}, {"-2002"}},
        {"STATUS",
         0x0B,
         0x0000001D, // bit 3 is shown nowhere
         {"LedStatusTargPos", "LedStatusTargVel", "LedStatusVelZero", "LedStatusEncWarndist"},
         {"lit", "off", "lit", "lit"}},
        {"A_ACTUAL", 0x0C, 0x00000FA4, {"StaticAActual"}, {"4004"}},
        {"X_ENC", 0x11, 0xFFFFEC73, {"StaticXEnc"}, {"-5005"}},
        {"ENC_STATUS", 0x13, 0x00001776, {"StaticEncStatus"}, {"6006"}},
        {"ENC_LATCH", 0x14, 0x00001B5F, {"StaticEncLatch"}, {"7007"}},
        {"X_LATCH", 0x15, 0xFFFFE0B8, {"StaticXLatch"}, {"-8008"}},
        {"VENC_US_POS", 0x18, 0x00002331, {"StaticVEncUSPos"}, {"9009"}},
        {"PID_E, 25 bits", 0x28, 0x01FFFFF6, {"StaticPidE"}, {"-10"}},
        {"PID_V_ACTUAL", 0x29, 0x80000000, {"StaticPidVActual"}, {"-2147483648"}},
        {"MICROSTEP_ADDR", 0x33, 0x000004BC, {"StaticMicrostepAddr"}, {"1212"}},
        {"SWITCH_MODE", 0x40, 0xFFFF25C3, {"StaticSwitchMode"}, {"10010111000011"}},
        {"SWITCH_STATUS",
         0x41,
         0x000000B5,
         {"LedStopSwitchLeft", "LedStopSwitchRight", "LedLatchLeftReady", "LedLatchRightReady",
          "LedStopLeftEvent", "LedStopRightEvent", "LedStopLoadSentry"},
         {"lit", "off", "lit", "off", "lit", "lit", "off"}},
        {"SEQ_MODE", 0x54, 0x0000008B, {"LedSeqMode", "StaticSeqMode"}, {"lit", "11"}},
        {"STALL_VALUE", 0x56, 0x00000006, {"StaticStallThreshold"}, {"6"}},
        {"DRIVER_STATUS_FLAGS",
         0x57,
         0x0000000A,
         {"LedDriverStatusError", "LedDriverStatusOTPW", "LedDriverStatusStall"},
         {"off", "lit", "off"}},
        {"chip version", 0x60, 0x7F123A05, {"StaticConnection"}, {"KRV123 VA.05"}},
        {"INTERRUPT_FLAG", 0x62, 0x00000196, {"StaticInterruptFlags"}, {"10010110"}},
    };
    return list;
}

} // namespace

TestPollDisplays::TestPollDisplays() = default;
TestPollDisplays::~TestPollDisplays() = default;

void TestPollDisplays::initTestCase()
{
    // Held in a unique_ptr so that one rig, with its form and port, outlives all rows of the
    // data-driven test.
    m_rig = std::make_unique<PollDisplayRig>();
    // Every word is stored before the port opens, so the first pass already reads the chosen
    // values.
    for (const PolledRegister &r : polledRegisters())
        m_rig->registers[r.address] = r.word;
    m_rig->open();
    // The two registers read on request, once each.
    QTest::mouseClick(findControl<QPushButton>(m_rig->form, "BtnCheckEncStatus"), Qt::LeftButton);
    QTest::mouseClick(findControl<QPushButton>(m_rig->form, "BtnCheckSwitchStatus"), Qt::LeftButton);
    // The second pass starts only after the first one's last reply was shown.
    m_rig->waitPasses(2);
    QTest::mouseClick(m_rig->form.BtnClose, Qt::LeftButton);
}

void TestPollDisplays::cleanupTestCase()
{
    // Tears down the shared rig, form before port.
    m_rig.reset();
}

void TestPollDisplays::everyPolledRegisterReachesItsControls_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("expected");
    // The row name is the register's label, so a failure names the register whose controls show
    // the wrong thing.
    for (const PolledRegister &r : polledRegisters())
        QTest::newRow(r.row) << r.controls << r.shown;
}

void TestPollDisplays::everyPolledRegisterReachesItsControls()
{
    QFETCH(QStringList, controls);
    QFETCH(QStringList, expected);
    QStringList actual;
    // Builds the list in the order of controls, so that one QCOMPARE reports all the wrong
    // controls of a register together.
    for (const QString &name : controls)
        actual << shown(findControl(m_rig->form, name.toLatin1().constData()));
    QCOMPARE(actual, expected);
}

void TestPollDisplays::checkControlsArmOnRequestReads_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("continuous");
    // page is the tab that holds the control, address is the register it makes the board read, and
    // continuous marks the check-box row.
    QTest::newRow("ENC_STATUS Chec&k") << int(PageEncoder) << "BtnCheckEncStatus" << 0x13 << false;
    QTest::newRow("SWITCH_STATUS Chec&k") << int(PageRefSwitch) << "BtnCheckSwitchStatus" << 0x41 << false;
    QTest::newRow("C&ontinous check") << int(PageRefSwitch) << "CheckSwitchStatusContinous" << 0x41 << true;
}

void TestPollDisplays::checkControlsArmOnRequestReads()
{
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(int, address);
    QFETCH(bool, continuous);
    // A rig of its own, with no register ever requested, so the first read of address can only
    // come from the click.
    PollDisplayRig rig;
    rig.open();
    rig.waitPasses(2);
    // Two full passes without the register prove that it is not part of the regular poll.
    QCOMPARE(rig.reads(uint8_t(address)), 0);

    clickTab(rig.form, page);
    QWidget *widget = findControl(rig.form, control.toLatin1().constData());
    const auto click = [widget] {
        // The same point, 5 px in from the left edge at mid height, is clicked on buttons and on
        // the check box.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
    };
    click();
    rig.waitPasses(3);
    if (!continuous) {
        // A button asks once: three passes later, exactly one read, so a one-shot request is not
        // repeated.
        QCOMPARE(rig.reads(uint8_t(address)), 1);
        return;
    }
    QVERIFY(qobject_cast<QCheckBox *>(widget)->isChecked());
    QVERIFY2(rig.reads(uint8_t(address)) >= 2, "read in every pass");

    // Unchecked, the register is read once more at most and then drops out.
    const int atUncheck = rig.reads(uint8_t(address));
    click();
    rig.waitPasses(2);
    const int settled = rig.reads(uint8_t(address));
    QVERIFY(settled <= atUncheck + 1);
    rig.waitPasses(2);
    QCOMPARE(rig.reads(uint8_t(address)), settled);
}
