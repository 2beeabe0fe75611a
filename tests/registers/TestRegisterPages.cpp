/*
 * Drives the main window through simulated clicks, key presses and display texts. It checks which
 * editors each register selection enables and the telegram the SPI labels compose. It also covers
 * how copy buttons move display values into editors and how page changes reselect registers.
 * Window wraps the lookups and user actions the tests share. The last test builds the pages from
 * their layouts alone to check that each polled register is shown by exactly one page.
 */
#include "FakePort.h"
#include "Tests.h"
#include "WindowDriver.h"

#include "app/Eval836Main.h"
#include "registers/PollDecoders.h"
#include "registers/StatusPoll.h"
#include "registers/ui/RegisterPage.h"
#include "widgets/CheckComboBin.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/LedLittle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// A main window on a closed port, shown offscreen.
struct Window {
    // Built before form and destroyed after it, so the port outlives the window holding its
    // address.
    FakePort port;
    TFormEval836Main form{&port};
    Window() { form.show(); }

    // T defaults to QWidget, so a plain find serves for buttons.
    template <typename T = QWidget>
    T *find(const char *name)
    {
        return findControl<T>(form, name);
    }

    // Empty labels still add a separator, so a page without a telegram reads as four spaces.
    QString telegram() const
    {
        QStringList bytes;
        for (QLabel *b : form.StaticSPI)
            bytes << b->text();
        return bytes.join(' ');
    }

    void showPage(int index) { clickTab(form, index); }

    RegisterPage *page(int index) { return form.RegisterPages[index]; }

    // Also checks that the page reports the clicked position, so a click that misses fails here
    // rather than in a later comparison.
    void selectRegister(int pageIndex, int position)
    {
        clickRegister(form, pageIndex, position);
        QCOMPARE(page(pageIndex)->selectedPosition(), position);
    }

    // Ctrl+A then Delete empties the editor first, so the typed text replaces the value instead of
    // adding to it. Typing nothing leaves the editor empty, which typedValuesCompose reads as the
    // minimum.
    void typeInto(const char *spin, const QString &text)
    {
        auto *edit = find<IntSpinEdit>(spin);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Looks only at direct children of the page's new-value group. An unnamed child is taken as a
    // label and named by its text, as "Operation:" is. The names are sorted so the comparison
    // ignores layout order.
    QStringList enabledEditors(int pageIndex)
    {
        QStringList names;
        for (QWidget *w : page(pageIndex)->newValueGroup()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isEnabled())
                names << (w->objectName().isEmpty() ? qobject_cast<QLabel *>(w)->text() : w->objectName());
        names.sort();
        return names;
    }
};

QList<int> checkedItems(TCheckedComboBinary *combo)
{
    QList<int> items;
    for (int i = 0; i < combo->Items().size(); ++i)
        if (combo->ItemChecked(i))
            items << i;
    return items;
}

} // namespace

// A new window opens on RampGen with MODE selected. Its two controls are the only enabled editors,
// and the telegram writes zero to address 0. Eight flag items give eight binary digits.
void TestRegisterPages::startsWithModeSelected()
{
    Window w;
    QCOMPARE(w.form.PageControl->currentIndex(), int(PageRampGen));
    QCOMPARE(w.enabledEditors(PageRampGen), (QStringList{"CbRampGenMode1", "CbRampGenMode2"}));
    QCOMPARE(w.telegram(), QStringLiteral("80 00 00 00 00"));
    QCOMPARE(w.find<TCheckedComboBinary>("CbRampGenMode2")->GetBinaryText(), QStringLiteral("00000000"));
    QCOMPARE(w.find<QComboBox>("CbRampGenMode1")->currentText(), QStringLiteral("POSITION"));
}

void TestRegisterPages::selectEnablesExactlyItsEditors_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("telegram");
    QTest::addColumn<QStringList>("enabled");
    // Sorts the expected names the same way enabledEditors does.
    const auto row = [](const char *name, int page, int position, const char *telegram, QStringList enabled) {
        enabled.sort();
        QTest::newRow(name) << page << position << QString::fromLatin1(telegram) << enabled;
    };
    // RampGen positions 1 to 11 in order. The read-only V_ACTUAL, STATUS and A_ACTUAL have no
    // position, so the address bytes skip 0x82, 0x8B and 0x8C.
    const char *const rampSpins[] = {"EditXActual", "EditVMax",    "EditVTarget",  "EditAMax",
                                     "EditDMax",    "EditDStop",   "EditBowMax",   "EditXTarget",
                                     "EditXCompare", "EditSDScale", "EditAMaxDMax"};
    const char *const rampBytes[] = {"81", "83", "84", "85", "86", "87", "88", "89", "8A", "8D", "8F"};
    // Row i is position i + 1, because MODE is position 0.
    for (int i = 0; i < 11; ++i)
        row(rampSpins[i], PageRampGen, i + 1, (QByteArray(rampBytes[i]) + " 00 00 00 00").constData(),
            {rampSpins[i]});
    row("MODE", PageRampGen, 0, "80 00 00 00 00", {"CbRampGenMode1", "CbRampGenMode2"});
    row("ENC_CONST", PageEncoder, 0, "90 00 00 00 00", {"EditEncConst"});
    row("X_ENC", PageEncoder, 1, "91 00 00 00 00", {"EditXEnc"});
    row("ENC_MODE", PageEncoder, 2, "92 00 00 00 00", {"CbEncClrMode"});
    row("ENC_WARN_DIST", PageEncoder, 3, "96 00 00 00 00", {"EditEncWarnDist"});
    // Its editor starts at 0; the range -2048..2047 does not change that.
    row("VENC_US_CONST", PageEncoder, 4, "97 00 00 00 00", {"EditVEncUsConst"});
    row("VENC_US_POS", PageEncoder, 5, "98 00 00 00 00", {"EditVEncUSPos"});
    row("VENC_US_SEL", PageEncoder, 6, "99 00 00 00 00", {"CbVEncUsSelAngle", "CbVEncUsSelMStep"});
    row("PID_P", PagePID, 0, "A0 00 00 00 00", {"EditPidP"});
    row("PID_I", PagePID, 1, "A1 00 00 00 00", {"EditPidI"});
    row("PID_D", PagePID, 2, "A2 00 00 00 00", {"EditPidD"});
    row("PID_ICLIP", PagePID, 3, "A3 00 00 00 00", {"EditPidIClip"});
    // PID_ISUM has no editor, so only its label is enabled.
    row("PID_ISUM", PagePID, 4, "A4 00 00 00 00", {"LblPidISum"});
    row("PID_D_CLKDIV", PagePID, 5, "A5 00 00 00 00", {"EditPidDClkdiv"});
    row("PID_DV_CLIP", PagePID, 6, "A7 00 00 00 00", {"EditPidDvClip"});
    row("PID_TOLERANCE", PagePID, 7, "AA 00 00 00 00", {"EditPidTolerance"});
    row("PULSE_MAX", PageStepDir, 0, "B0 00 00 00 00", {"EditPulseMax"});
    row("PULSE_XSTEP_DIV", PageStepDir, 1, "B1 00 00 00 00", {"EditPulseXStepDiv"});
    row("STEP_DIR_MODE", PageStepDir, 2, "B2 00 00 00 00", {"CbStepDirMode"});
    row("MICROSTEP_ADDR", PageStepDir, 3, "B3 00 00 00 00", {"EditMicrostepAddr"});
    row("STANDBY_DELAY", PageStepDir, 4, "B4 00 00 00 00", {"EditStandbyDelay"});
    row("PULSE_LENGTH", PageStepDir, 5, "B5 00 00 00 00", {"EditPulseLength"});
    row("SWITCH_MODE", PageRefSwitch, 0, "C0 00 00 00 00", {"CbSwitchMode"});
    row("POS_LIMIT_L", PageRefSwitch, 1, "C2 00 00 00 00", {"EditPosLimitLeft"});
    row("POS_LIMIT_R", PageRefSwitch, 2, "C3 00 00 00 00", {"EditPosLimitRight"});
    // Unnamed labels enter the list by their caption.
    row("SEQ_MODE", PageSequencer, 0, "D4 00 00 00 00",
        {"EditSeqMode", "CheckSeqMode", QString::fromUtf8("\u00B5StepDivider:")});
    row("CURRENT_CTRL", PageSequencer, 1, "D5 00 00 00 00",
        {"EditCurrentCtrlOp", "CheckCurrentCtrlOpMD", "EditCurrentCtrlStdby", "CheckCurrentCtrlStdbyMD",
         "Operation:", "Standby:"});
    row("STALL_THRESH", PageSequencer, 2, "D6 00 00 00 00", {"EditStallThreshold"});
    row("CHOP_CLOCK_DIV", PageSequencer, 3, "D9 00 00 00 00", {"EditChopClkDiv"});
    row("INTERRUPT_MASK", PageInterrupt, 0, "E1 00 00 00 00", {"CbInterruptMask"});
    row("INTERRUPT_FLAG", PageInterrupt, 1, "E2 00 00 00 00", {"CbInterruptFlags"});
}

void TestRegisterPages::selectEnablesExactlyItsEditors()
{
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(QString, telegram);
    QFETCH(QStringList, enabled);
    Window w;
    w.selectRegister(page, position);
    QCOMPARE(w.enabledEditors(page), enabled);
    QCOMPARE(w.telegram(), telegram);
    // The pending address is the write byte itself: for "D4 ..." it is 0xD4, not the bare address
    // 0x54.
    QCOMPARE(w.form.pendingTelegram().address, uint8_t(telegram.left(2).toUInt(nullptr, 16)));
}

void TestRegisterPages::displaysCarryTheirIndex()
{
    Window w;
    // Displays of sent registers carry their page position, such as StaticVMax at 2 and
    // StaticAMaxDMax at 11. Displays of polled registers, and the other displays here, carry -1.
    // The texts are the start values before any poll.
    const struct {
        const char *name;
        int index;
        QString text;
    } displays[] = {
        {"StaticMode", -1, "0000000000"},    {"StaticXActual", -1, "0"},     {"StaticVMax", 2, "0"},
        {"StaticAMaxDMax", 11, "0"},         {"StaticEncConst", 0, "0"},     {"StaticEncDiv", -1, " /65536 "},
        {"StaticEncClrMode", 2, "00000000000000"}, {"StaticVEncUsSel", 6, "0000000000"},
        {"StaticPidISum", -1, "0"},          {"StaticPulseXStepDiv", 1, "16"}, {"StaticStepDirMode", 2, "0"},
        {"StaticMicrostepAddr", -1, "0"},    {"StaticSwitchMode", -1, "0000000000000"},
        {"StaticSeqMode", -1, "0"},          {"StaticCurrentCtrlStdby", 1, "0"},
        {"StaticStallThreshold", -1, "0"},   {"StaticInterruptMask", 0, "00000000"},
        {"StaticInterruptFlags", -1, "00000000"},
    };
    for (const auto &d : displays) {
        auto *label = w.find<QLabel>(d.name);
        QCOMPARE(label->property(RegisterIndexProperty).toInt(), d.index);
        QCOMPARE(label->text(), d.text);
    }
    // The LEDs follow the same rule. CURRENT_CTRL is sent, so its MD LED carries position 1, while
    // the LED of the polled SEQ_MODE carries -1.
    QCOMPARE(w.find<TODLedLittle>("LedCurrentCtrlOpMD")->property(RegisterIndexProperty).toInt(), 1);
    QCOMPARE(w.find<TODLedLittle>("LedSeqMode")->property(RegisterIndexProperty).toInt(), -1);
}

void TestRegisterPages::readOnlyGroupsStartState()
{
    // Before any poll the STATUS LEDs are black and the other read-only LEDs listed here are dark
    // gray.
    Window w;
    for (const char *name : {"LedStatusTargPos", "LedStatusTargVel", "LedStatusVelZero", "LedStatusEncWarndist"})
        QCOMPARE(w.find<TODLedLittle>(name)->LedColor(), lcBlack);
    for (const char *name : {"LedStopSwitchLeft", "LedStopLoadSentry", "LedDriverStatusStall", "LedSeqMode",
                             "LedCurrentCtrlStdbyMD"})
        QCOMPARE(w.find<TODLedLittle>(name)->LedColor(), lcDarkGray);
    QCOMPARE(w.find<QLabel>("StaticVActual")->text(), QString());
    QCOMPARE(w.find<QLabel>("StaticEncStatus")->text(), QStringLiteral("0"));
    // In a fresh window on the closed port, the on-request buttons and the continuous switch check
    // are disabled.
    for (const char *name : {"BtnCheckEncStatus", "BtnCheckSwitchStatus", "CheckSwitchStatusContinous"})
        QVERIFY2(!w.find(name)->isEnabled(), name);
    // StepDir and Interrupt hold no read-only register, so their pages have no read-only group.
    QCOMPARE(w.page(PageStepDir)->readOnlyGroup(), nullptr);
    QCOMPARE(w.page(PageInterrupt)->readOnlyGroup(), nullptr);
}

void TestRegisterPages::typedValuesCompose_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("telegram");
    // -5 becomes FF FF FF FB in two's complement; 1000 is 0x3E8.
    QTest::newRow("negative X_TARGET") << int(PageRampGen) << 8 << "EditXTarget" << "-5" << "89 FF FF FF FB";
    QTest::newRow("V_MAX 1000") << int(PageRampGen) << 2 << "EditVMax" << "1000" << "83 00 00 03 E8";
    // An empty VENC_US_CONST reads as its minimum -2048, which is FF FF F8 00. A lone minus in
    // PID_P reads as PID_P's minimum, 0.
    QTest::newRow("empty VENC_US_CONST reads Min") << int(PageEncoder) << 4 << "EditVEncUsConst" << ""
                                                   << "97 FF FF F8 00";
    QTest::newRow("lone minus reads Min") << int(PagePID) << 0 << "EditPidP" << "-" << "A0 00 00 00 00";
    // 20 exceeds BOW_MAX's range of 0..15, yet it composes unchanged as 0x14.
    QTest::newRow("above range composes as typed") << int(PageRampGen) << 7 << "EditBowMax" << "20"
                                                   << "88 00 00 00 14";
}

void TestRegisterPages::typedValuesCompose()
{
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(QString, spin);
    QFETCH(QString, typed);
    QFETCH(QString, telegram);
    Window w;
    w.selectRegister(page, position);
    w.typeInto(spin.toLatin1().constData(), typed);
    QCOMPARE(w.telegram(), telegram);
    // The pending value must equal what the editor reports, so the label text and the pending
    // telegram agree.
    QCOMPARE(w.form.pendingTelegram().value, w.find<IntSpinEdit>(spin.toLatin1().constData())->Value());
}

void TestRegisterPages::comboAndDropDownCompose()
{
    Window w;
    auto *mode = w.find<QComboBox>("CbRampGenMode1");
    auto *flags = w.find<TCheckedComboBinary>("CbRampGenMode2");
    flags->SetItemChecked(2, true); // BIT 4: Shaft
    flags->SetItemChecked(6, true); // BIT 8: PID on
    // Items 2 and 6 are flag bits 2 and 6, shifted past the two ramp bits to 0x110. The ramp mode
    // is still POSITION (0).
    QCOMPARE(w.telegram(), QStringLiteral("80 00 00 01 10"));

    // A selection in code composes nothing; the user's selection does.
    mode->setCurrentIndex(2);
    QCOMPARE(w.telegram(), QStringLiteral("80 00 00 01 10"));
    // Reset to 0 in code, then two Down keys reach VELOCITY as a user would. That adds ramp value
    // 2, for 0x112.
    mode->setCurrentIndex(0);
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(mode->currentIndex(), 2);
    QCOMPARE(w.telegram(), QStringLiteral("80 00 00 01 12"));

    // Angle item 2 and microstep item 1 give 0x201, as in the catalogue tests.
    w.selectRegister(PageEncoder, 6);
    auto *angle = w.find<QComboBox>("CbVEncUsSelAngle");
    angle->setFocus();
    QTest::keyClick(angle, Qt::Key_Down);
    QTest::keyClick(angle, Qt::Key_Down);
    auto *microstep = w.find<QComboBox>("CbVEncUsSelMStep");
    microstep->setFocus();
    QTest::keyClick(microstep, Qt::Key_Down);
    QCOMPARE(w.telegram(), QStringLiteral("99 00 00 02 01"));

    w.selectRegister(PageSequencer, 1);
    w.typeInto("EditCurrentCtrlOp", "10");
    w.typeInto("EditCurrentCtrlStdby", "3");
    // Only the operation MD box is ticked: 10 | 0x80 = 0x8A, and standby 3 gives the 03 above it.
    QTest::mouseClick(w.find<QCheckBox>("CheckCurrentCtrlOpMD"), Qt::LeftButton, {}, QPoint(5, 10));
    QCOMPARE(w.telegram(), QStringLiteral("D5 00 00 03 8A"));
}

void TestRegisterPages::copyRampMode()
{
    Window w;
    w.find<QLabel>("StaticMode")->setText(QStringLiteral("1000010110")); // 534
    QTest::mouseClick(w.find("BtnRGCopy"), Qt::LeftButton);
    QCOMPARE(w.find<QComboBox>("CbRampGenMode1")->currentText(), QStringLiteral("VELOCITY"));
    auto *flags = w.find<TCheckedComboBinary>("CbRampGenMode2");
    // 534 is 0x216. The low bits 10 give VELOCITY, and 534 >> 2 = 133 = 0b10000101 checks flag
    // items 0, 2 and 7.
    QCOMPARE(checkedItems(flags), (QList<int>{0, 2, 7}));
    QCOMPARE(flags->Items().at(7), QStringLiteral("BIT 9: PID v_actual"));
    QCOMPARE(w.telegram(), QStringLiteral("80 00 00 02 16"));
}

void TestRegisterPages::copyEncoderMode()
{
    Window w;
    w.showPage(PageEncoder);
    auto *combo = w.find<TCheckedComboBinary>("CbEncClrMode");
    // Item 5 is checked beforehand to show that the copy replaces the checks rather than adding to
    // them.
    combo->SetItemChecked(5, true);
    w.find<QLabel>("StaticEncClrMode")->setText(QStringLiteral("10000000000001"));
    QTest::mouseClick(w.find("BtnEncoderCopy"), Qt::LeftButton);
    // The leftmost of the fourteen digits is bit 13, so only items 0 and 13 remain checked.
    QCOMPARE(checkedItems(combo), (QList<int>{0, 13}));
    QCOMPARE(combo->Items().at(13), QStringLiteral("BIT 13: Decimal encoder divisor"));
}

void TestRegisterPages::copySequencerClampsAndComposesSelected()
{
    Window w;
    w.selectRegister(PageSequencer, 2);
    // These display values lie beyond the editors' ranges: 12 and 9 both end up as 7.
    w.find<QLabel>("StaticSeqMode")->setText(QStringLiteral("12"));
    w.find<TODLedLittle>("LedSeqMode")->setLedColor(lcCyan);
    w.find<QLabel>("StaticStallThreshold")->setText(QStringLiteral("9"));
    w.find<QLabel>("StaticCurrentCtrlOp")->setText(QStringLiteral("4"));
    w.find<TODLedLittle>("LedCurrentCtrlStdbyMD")->setLedColor(lcCyan);
    // One copy fills every editor on the page from its display. The telegram stays that of the
    // selected STALL_THRESH: 0xD6 with 7.
    QTest::mouseClick(w.find("BtnSequencerCopy"), Qt::LeftButton);
    QCOMPARE(w.find<IntSpinEdit>("EditSeqMode")->Value(), 7);
    QVERIFY(w.find<QCheckBox>("CheckSeqMode")->isChecked());
    QCOMPARE(w.find<IntSpinEdit>("EditStallThreshold")->Value(), 7);
    QCOMPARE(w.find<IntSpinEdit>("EditCurrentCtrlOp")->Value(), 4);
    QVERIFY(!w.find<QCheckBox>("CheckCurrentCtrlOpMD")->isChecked());
    QVERIFY(w.find<QCheckBox>("CheckCurrentCtrlStdbyMD")->isChecked());
    QCOMPARE(w.telegram(), QStringLiteral("D6 00 00 00 07"));
}

void TestRegisterPages::copyKeepsSelectedRegister()
{
    Window w;
    w.selectRegister(PageRampGen, 2);
    w.find<QLabel>("StaticVMax")->setText(QStringLiteral("1000"));
    w.find<QLabel>("StaticXActual")->setText(QStringLiteral("-77"));
    w.find<QLabel>("StaticAMaxDMax")->setText(QStringLiteral("99999999")); // clamped into 24 bits
    w.find<QLabel>("StaticMode")->setText(QStringLiteral("0000000011"));
    // The copy refills X_ACTUAL and AMAX_DMAX too, yet the telegram stays V_MAX's: 0x83 with 1000
    // = 0x3E8.
    QTest::mouseClick(w.find("BtnRGCopy"), Qt::LeftButton);
    QCOMPARE(w.find<IntSpinEdit>("EditXActual")->Value(), -77);
    // 16777215 is 0xFFFFFF, the largest 24-bit value.
    QCOMPARE(w.find<IntSpinEdit>("EditAMaxDMax")->Value(), 16777215);
    QCOMPARE(w.telegram(), QStringLiteral("83 00 00 03 E8"));
}

void TestRegisterPages::copySwitchModeBeforeFirstPoll()
{
    Window w;
    w.showPage(PageRefSwitch);
    auto *combo = w.find<TCheckedComboBinary>("CbSwitchMode");
    for (int i : {0, 5, 13})
        combo->SetItemChecked(i, true);
    // Before any poll the combo is copied as all zeros. The copy clears the checked items 0, 5 and
    // 13 and leaves all fourteen digits zero.
    QTest::mouseClick(w.find("BtnRefSwitchCopy"), Qt::LeftButton);
    QCOMPARE(checkedItems(combo), QList<int>());
    QCOMPARE(combo->GetBinaryText(), QString(14, '0'));
}

void TestRegisterPages::pageChangeReselects()
{
    Window w;
    w.selectRegister(PageEncoder, 2);
    auto *combo = w.find<TCheckedComboBinary>("CbEncClrMode");
    combo->SetItemChecked(1, true);
    combo->SetItemChecked(12, true);
    // ENC_MODE items 1 and 12 are bits 1 and 12, which gives 0x1002.
    QCOMPARE(w.telegram(), QStringLiteral("92 00 00 10 02"));
    // A newly shown page selects its own register, here PID_P at position 0.
    w.showPage(PagePID);
    QCOMPARE(w.telegram(), QStringLiteral("A0 00 00 00 00"));
    // The RAM page has no register telegram, so the five labels go blank, joined by four spaces.
    // The pending telegram keeps PID_P's write byte, 0xA0.
    w.showPage(PageRAM);
    QCOMPARE(w.telegram(), QStringLiteral("    "));
    QCOMPARE(w.form.pendingTelegram().address, uint8_t(0xA0));
    // Returning to Encoder restores ENC_MODE with both checks, so each page keeps its own
    // selection and editor state.
    w.showPage(PageEncoder);
    QCOMPARE(w.telegram(), QStringLiteral("92 00 00 10 02"));
}

void TestRegisterPages::eachPolledRegisterHasOnePage()
{
    // Pages are built straight from their layouts, without a window, so only the page code decides
    // what each page shows.
    std::vector<std::unique_ptr<RegisterPage>> pages;
    for (const RegisterPageLayout &layout : RegisterPageLayouts())
        pages.push_back(std::make_unique<RegisterPage>(layout));
    for (const PollEntry &entry : PollTable()) {
        // Any value serves, because only whether a page accepts the entry is counted.
        const PolledView view = PolledViewOf(entry, 0x5A5A5A5A);
        int showing = 0;
        for (const auto &page : pages)
            showing += page->showPolledValue(entry.Address, view) ? 1 : 0;
        // The chip version is the connection line's.
        const int expected = entry.Decoder == PollDecoder::ChipVersion ? 0 : 1;
        QVERIFY2(showing == expected, RegisterAt(entry.Address).name);
    }
}
