// The register catalogue and the page controls against the register table as the chip's
// documentation gives it, typed here by hand so that a slip in the program's own tables shows.
#include "FakePort.h"
#include "Tests.h"
#include "WindowDriver.h"

#include "app/Eval836Main.h"
#include "registers/RegisterMap.h"
#include "registers/ui/RegisterPage.h"
#include "registers/RegisterPageTable.h"
#include "widgets/CheckComboBin.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/LedLittle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <algorithm>

namespace {

using Captions = QList<std::pair<int, QString>>; // bit, caption

// The LEDs the register pages show for the bits of a read-only register, in bit order.
QStringList ledNamesOf(int address)
{
    // Walks every page layout and every LED set in turn. A register whose LEDs were listed on two
    // pages would therefore give its names twice and fail the comparison with the documented list.
    // A register with no LEDs gives an empty list.
    QStringList names;
    for (const RegisterPageLayout &page : RegisterPageLayouts())
        for (const ReadOnlyLeds &set : page.leds)
            if (set.address == address)
                for (const char *led : set.leds)
                    names << QString::fromLatin1(led);
    return names;
}

// Stands for a register that has no page. catalogueMatchesTheDocumentation maps an empty r.page to
// it, and the per-page loops, which count from 0, never meet it.
constexpr int NoPage = -1;
// Access is written as the flag combinations the catalogue stores, so int(r.access) compares
// directly. WR is both bits together.
constexpr int W = AccessWrite, R = AccessRead, WR = AccessWrite | AccessRead, OnRequest = AccessReadOnRequest;
// Page numbers as plain ints, so that a Documented row can hold NoPage beside them and still be
// cast back to RegisterPageId.
constexpr int RampGen = int(RegisterPageId::RampGen), Encoder = int(RegisterPageId::Encoder),
              Pid = int(RegisterPageId::PID), StepDir = int(RegisterPageId::StepDir),
              RefSwitch = int(RegisterPageId::RefSwitch), Sequencer = int(RegisterPageId::Sequencer),
              Interrupt = int(RegisterPageId::Interrupt);
// Short names for the three ActualSource values that the rows use.
constexpr auto Poll = ActualSource::Poll, Sent = ActualSource::Send, Unshown = ActualSource::None;

// Bit captions numbered from bit first on.
Captions numbered(int first, const QStringList &captions)
{
    // Numbers the captions with consecutive bits. For example, numbered(2, kModeBits) gives bits 2
    // through 9 to the eight MODE captions, which is why MODE has ten binary digits.
    Captions list;
    for (const QString &caption : captions)
        list.push_back({first++, caption});
    return list;
}

// The drop-down items for the two low MODE bits, in value order. Index 2 is VELOCITY, as the MODE
// telegram tests use.
const QStringList kRampModes{"POSITION", "RESERVED", "VELOCITY", "HOLD"};
// The same lists feed both the documented bit captions and pageControlsCarryTheCaptions. A caption
// that differs in either the catalogue or a page control therefore fails.
const QStringList kModeBits{"BIT 2: Step/Dir",     "BIT 3: reserved", "BIT 4: Shaft",  "BIT 5: reserved",
                            "BIT 6: reserved",     "BIT 7: reserved", "BIT 8: PID on", "BIT 9: PID v_actual"};
const QStringList kEncModeBits{"BIT 0: A null polarity",
                               "BIT 1: B null polarity",
                               "BIT 2: N polarity",
                               "BIT 3: Ignore A and B polarity",
                               "BIT 4: Null enable (continous)",
                               "BIT 5: Null enable (only next)",
                               "BIT 6: N positive edge trigger",
                               "BIT 7: N negative edge trigger",
                               "BIT 8: Clear on null event",
                               "BIT 9: reserved",
                               "BIT 10: reserved",
                               "BIT 11: reserved",
                               "BIT 12: XCompare",
                               "BIT 13: Decimal encoder divisor"};
// Each item's index equals the two-bit value written before its "=": "01 = 1024" is item 1.
const QStringList kMicrosteps{"00 = 2048", "01 = 1024", "10 = 256", "11 = 64"};
// Built with fromUtf8 so that the degree sign matches the control's text exactly.
const QStringList kAngles{QString::fromUtf8("00 = 90\u00B0"), QString::fromUtf8("01 = 101.25\u00B0"),
                          QString::fromUtf8("10 = 112.5\u00B0"), QString::fromUtf8("11 = 121.75\u00B0")};
const QStringList kStepDirBits{"BIT 0: Step/Dir delay"};
const QStringList kSwitchModeBits{"BIT 0: Stop switch left enable",
                                  "BIT 1: Stop switch right enable",
                                  "BIT 2: Stop switch left polarity",
                                  "BIT 3: Stop switch right polarity",
                                  "BIT 4: Stop switch swap",
                                  "BIT 5: Soft stop enable",
                                  "BIT 6: PosLimit left enable",
                                  "BIT 7: PosLimit right enable",
                                  "BIT 8: Latch on left stop active",
                                  "BIT 9: Latch on left stop inactive",
                                  "BIT 10: Latch on right stop active",
                                  "BIT 11: Latch on right stop inactive",
                                  "BIT 12: Also latch encoder position",
                                  "BIT 13: Stop on LoadSentry"};
const QStringList kInterruptBits{"BIT 0: Target position reached", "BIT 1: Encoder position mismatch",
                                 "BIT 2: Encoder null event",      "BIT 3: Stop condition event",
                                 "BIT 4: Driver status",           "BIT 5: Reference switch left",
                                 "BIT 6: Reference switch right",  "BIT 7: X_COMPARE reached"};

// One documented register. It is compared field by field with the catalogue's RegisterInfo at the
// same address.
struct Documented {
    const char *name;
    int address;
    // One of the page ints above, or NoPage.
    int page;
    int position; // -1: read only, no radio item
    // A combination of W, R and OnRequest.
    int access;
    int min, max; // 0, 0: no bound (any 32-bit value, or a value made of bit fields)
    // 0 for registers not given as bits. Where captions exist as well, catalogueIsConsistent
    // requires the last caption to sit on the top bit, for example bit 9 of MODE's 10 digits.
    int binaryDigits;
    ActualSource actual;
    // Only captioned bits appear, in the catalogue's order, so STATUS lists bits 0, 1, 2 and 4.
    Captions bits;
    // Object names of the LEDs shown for the bits of a read-only register, in bit order; empty
    // where none are shown.
    QStringList leds;
};

// Every register, in address order.
const QList<Documented> &documented()
{
    // Built once, on the first call. Its order must be the catalogue's, because
    // catalogueHoldsNoOtherRegister compares the two address lists in order. Each row's index also
    // names a test row.
    static const QList<Documented> table{
        {"MODE", 0x00, RampGen, 0, WR, 0, 0, 10, Poll, numbered(2, kModeBits), {}},
        {"X_ACTUAL", 0x01, RampGen, 1, WR, 0, 0, 0, Poll, {}, {}},
        {"V_ACTUAL", 0x02, RampGen, -1, R, 0, 0, 0, Poll, {}, {}},
        {"V_MAX", 0x03, RampGen, 2, W, 0, 0, 0, Sent, {}, {}},
        {"V_TARGET", 0x04, RampGen, 3, W, 0, 0, 0, Sent, {}, {}},
        {"A_MAX", 0x05, RampGen, 4, W, 0, 16777215, 0, Sent, {}, {}},
        {"D_MAX", 0x06, RampGen, 5, W, 0, 16777215, 0, Sent, {}, {}},
        {"D_STOP", 0x07, RampGen, 6, W, 0, 16777215, 0, Sent, {}, {}},
        {"BOW_MAX", 0x08, RampGen, 7, W, 0, 15, 0, Sent, {}, {}},
        {"X_TARGET", 0x09, RampGen, 8, W, 0, 0, 0, Sent, {}, {}},
        {"X_COMPARE", 0x0A, RampGen, 9, W, 0, 0, 0, Sent, {}, {}},
        {"STATUS",
         0x0B,
         RampGen,
         -1,
         R,
         0,
         0,
         0,
         Poll,
         {{0, "Target pos. reached"}, {1, "Target vel. reached"}, {2, "Velocity is zero"}, {4, "ENC_WARNDIST exceeded"}},
         {"LedStatusTargPos", "LedStatusTargVel", "LedStatusVelZero", "LedStatusEncWarndist"}},
        {"A_ACTUAL", 0x0C, RampGen, -1, R, 0, 0, 0, Poll, {}, {}},
        {"SD_SCALE", 0x0D, RampGen, 10, W, 0, 32767, 0, Sent, {}, {}},
        {"AMAX_DMAX", 0x0F, RampGen, 11, W, 0, 16777215, 0, Sent, {}, {}},
        {"ENC_CONST", 0x10, Encoder, 0, W, 0, 0, 0, Sent, {}, {}},
        {"X_ENC", 0x11, Encoder, 1, WR, 0, 0, 0, Poll, {}, {}},
        {"ENC_MODE", 0x12, Encoder, 2, W, 0, 0, 14, Sent, numbered(0, kEncModeBits), {}},
        {"ENC_STATUS", 0x13, Encoder, -1, OnRequest, 0, 0, 0, Poll, {}, {}},
        {"ENC_LATCH", 0x14, Encoder, -1, R, 0, 0, 0, Poll, {}, {}},
        {"X_LATCH", 0x15, Encoder, -1, R, 0, 0, 0, Poll, {}, {}},
        {"ENC_WARN_DIST", 0x16, Encoder, 3, W, 0, 524287, 0, Sent, {}, {}},
        {"VENC_US_CONST", 0x17, Encoder, 4, W, -2048, 2047, 0, Sent, {}, {}},
        {"VENC_US_POS", 0x18, Encoder, 5, WR, 0, 255, 0, Poll, {}, {}},
        {"VENC_US_SEL", 0x19, Encoder, 6, W, 0, 0, 10, Sent, {}, {}},
        {"PID_P", 0x20, Pid, 0, W, 0, 16777215, 0, Sent, {}, {}},
        {"PID_I", 0x21, Pid, 1, W, 0, 16777215, 0, Sent, {}, {}},
        {"PID_D", 0x22, Pid, 2, W, 0, 16777215, 0, Sent, {}, {}},
        {"PID_ICLIP", 0x23, Pid, 3, W, 0, 16383, 0, Sent, {}, {}},
        // Always written as 0; it has no editor, so no range applies.
        {"PID_ISUM", 0x24, Pid, 4, W, 0, 0, 0, Unshown, {}, {}},
        {"PID_D_CLKDIV", 0x25, Pid, 5, W, 0, 255, 0, Sent, {}, {}},
        {"PID_DV_CLIP", 0x27, Pid, 6, W, 0, 1073741823, 0, Sent, {}, {}},
        {"PID_E", 0x28, Pid, -1, R, 0, 0, 0, Poll, {}, {}},
        {"PID_V_ACTUAL", 0x29, Pid, -1, R, 0, 0, 0, Poll, {}, {}},
        {"PID_TOLERANCE", 0x2A, Pid, 7, W, 0, 524287, 0, Sent, {}, {}},
        {"PULSE_MAX", 0x30, StepDir, 0, W, 0, 268435455, 0, Sent, {}, {}},
        {"PULSE_XSTEP_DIV", 0x31, StepDir, 1, W, 0, 32767, 0, Sent, {}, {}},
        {"STEP_DIR_MODE", 0x32, StepDir, 2, W, 0, 0, 1, Sent, numbered(0, kStepDirBits), {}},
        {"MICROSTEP_ADDR", 0x33, StepDir, 3, WR, 0, 4095, 0, Poll, {}, {}},
        {"STANDBY_DELAY", 0x34, StepDir, 4, W, 0, 2047, 0, Sent, {}, {}},
        {"PULSE_LENGTH", 0x35, StepDir, 5, W, 0, 255, 0, Sent, {}, {}},
        {"SWITCH_MODE", 0x40, RefSwitch, 0, WR, 0, 0, 14, Poll, numbered(0, kSwitchModeBits), {}},
        {"SWITCH_STATUS",
         0x41,
         RefSwitch,
         -1,
         OnRequest,
         0,
         0,
         0,
         Poll,
         numbered(0, {"STOP_SWITCH_LEFT", "STOP_SWITCH_RIGHT", "LATCH_LEFT_READY", "LATCH_RIGHT_READY",
                      "STOP_LEFT_EVENT", "STOP_RIGHT_EVENT", "STOP_LOAD_SENTRY"}),
         {"LedStopSwitchLeft", "LedStopSwitchRight", "LedLatchLeftReady", "LedLatchRightReady", "LedStopLeftEvent",
          "LedStopRightEvent", "LedStopLoadSentry"}},
        {"POS_LIMIT_L", 0x42, RefSwitch, 1, W, 0, 0, 0, Sent, {}, {}},
        {"POS_LIMIT_R", 0x43, RefSwitch, 2, W, 0, 0, 0, Sent, {}, {}},
        // Fields are captioned at their lowest bit.
        {"SEQ_MODE",
         0x54,
         Sequencer,
         0,
         WR,
         0,
         0,
         0,
         Poll,
         {{0, QString::fromUtf8("\u00B5StepDivider:")}, {7, "Sequencer stop"}},
         {}},
        {"CURRENT_CTRL",
         0x55,
         Sequencer,
         1,
         W,
         0,
         0,
         0,
         Sent,
         {{0, "Operation:"}, {7, "MD"}, {8, "Standby:"}, {15, "MD"}},
         {}},
        {"STALL_THRESH", 0x56, Sequencer, 2, WR, 0, 7, 0, Poll, {}, {}},
        {"DRIVER_STATUS_FLAGS",
         0x57,
         Sequencer,
         -1,
         R,
         0,
         0,
         0,
         Poll,
         {{0, "ERROR"}, {1, "OTPW"}, {2, "STALL"}},
         {"LedDriverStatusError", "LedDriverStatusOTPW", "LedDriverStatusStall"}},
        {"CHOP_CLOCK_DIV", 0x59, Sequencer, 3, W, 0, 511, 0, Sent, {}, {}},
        {"CHIP_VERSION", 0x60, NoPage, -1, R, 0, 0, 0, Poll, {}, {}},
        {"INTERRUPT_MASK", 0x61, Interrupt, 0, W, 0, 0, 8, Sent, numbered(0, kInterruptBits), {}},
        {"INTERRUPT_FLAG", 0x62, Interrupt, 1, WR, 0, 0, 8, Poll, numbered(0, kInterruptBits), {}},
        {"RAM_ACCESS", 0x7F, NoPage, -1, WR, 0, 0, 0, Unshown, {}, {}},
    };
    // Returned by reference, so the _data function and every test row index the same list.
    return table;
}

// A main window on a closed port: the seven register pages and the telegram they compose.
struct Window {
    // Declared before form. Members are built in declaration order and destroyed in reverse, so
    // the port exists for the whole life of the window that holds its address.
    FakePort port;
    TFormEval836Main form{&port};
    Window() { form.show(); }

    // The SPI labels' texts joined by single spaces, for example "80 00 00 01 12". A label with
    // empty text still takes a place, so blank labels show as runs of spaces.
    QString telegram() const
    {
        QStringList bytes;
        for (QLabel *b : form.StaticSPI)
            bytes << b->text();
        return bytes.join(' ');
    }
};

// Sets one control as the user would: a drop-down or bit-combo item by its caption, a check
// box "on" or "off", a spin edit to a number, a display to a text, an LED "lit" or "off".
void setControl(Window &w, const QString &setting)
{
    const qsizetype split = setting.indexOf('='); // captions may hold "=" themselves
    QWidget *control = findControl(w.form, setting.left(split).toLatin1().constData());
    // For "CbVEncUsSelAngle=10 = 112.5°" this leaves "10 = 112.5°", the whole item caption.
    const QString to = setting.mid(split + 1);
    // Drop-downs are changed with arrow keys rather than setCurrentIndex. comboAndDropDownCompose
    // shows that a selection made in code composes no telegram.
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        const int target = list->findText(to);
        QVERIFY2(target >= 0, qPrintable(setting));
        list->setFocus();
        // Each key press moves one item toward the target. The count bound ends the loop if a
        // press fails to move, and the comparison below then reports it.
        for (int step = 0; step < list->count() && list->currentIndex() != target; ++step)
            QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(list->currentIndex(), target);
    } else if (auto *combo = qobject_cast<TCheckedComboBinary *>(control)) {
        const int item = int(combo->Items().indexOf(to));
        QVERIFY2(item >= 0, qPrintable(setting));
        combo->SetItemChecked(item, true);
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        // Any text other than "on" unchecks the box.
        box->setChecked(to == QLatin1String("on"));
    } else if (auto *spin = qobject_cast<IntSpinEdit *>(control)) {
        spin->setValue(to.toInt());
    } else if (auto *led = qobject_cast<TODLedLittle *>(control)) {
        // "lit" gives cyan; any other text gives dark cyan.
        led->setLedColor(to == QLatin1String("lit") ? lcCyan : lcDarkCyan);
    } else {
        // Every other control is taken as a display label and given the text directly.
        qobject_cast<QLabel *>(control)->setText(to);
    }
}

} // namespace

void TestRegisterCatalogue::catalogueMatchesTheDocumentation_data()
{
    // One row per documented register, named after it, so a failure names the register.
    QTest::addColumn<int>("row");
    for (int row = 0; row < documented().size(); ++row)
        QTest::newRow(documented()[row].name) << row;
}

void TestRegisterCatalogue::catalogueMatchesTheDocumentation()
{
    QFETCH(int, row);
    const Documented &d = documented()[row];
    // Looked up by address rather than by index. A register that is present but out of order still
    // has its fields checked here, and the order is left to catalogueHoldsNoOtherRegister.
    const std::span<const RegisterInfo> all = Registers();
    const auto found =
        std::find_if(all.begin(), all.end(), [&d](const RegisterInfo &r) { return r.address == d.address; });
    QVERIFY2(found != all.end(), "missing from the catalogue");
    const RegisterInfo &r = *found;
    QCOMPARE(QString::fromLatin1(r.name), QString::fromLatin1(d.name));
    // A register without a page compares as NoPage, as CHIP_VERSION and RAM_ACCESS are documented.
    QCOMPARE(r.page ? int(*r.page) : NoPage, d.page);
    QCOMPARE(r.position, d.position);
    // Checks the reverse lookup as well: the page and position must lead back to this same
    // address.
    if (d.position >= 0)
        QCOMPARE(int(RegisterOnPage(RegisterPageId(d.page), d.position).address), d.address);
    QCOMPARE(int(r.access), d.access);
    QCOMPARE(r.min, d.min);
    QCOMPARE(r.max, d.max);
    QCOMPARE(r.binaryDigits, d.binaryDigits);
    QCOMPARE(r.actual, d.actual);
    Captions bits;
    // Captions are rebuilt as (bit, text) pairs through Caption, so they compare with the
    // documented list in the same order.
    for (const BitCaption &b : r.bits)
        bits.push_back({b.bit, Caption(b)});
    QCOMPARE(bits, d.bits);
    // The LEDs come from the page layouts rather than the catalogue, so this also ties each page
    // to its register's bits.
    QCOMPARE(ledNamesOf(d.address), d.leds);
}

void TestRegisterCatalogue::catalogueHoldsNoOtherRegister()
{
    QList<int> catalogued;
    for (const RegisterInfo &r : Registers())
        catalogued << r.address;
    QList<int> expected;
    for (const Documented &d : documented())
        expected << d.address;
    // The catalogue must list the same addresses in the same order as the documented table, with
    // none added and none dropped.
    QCOMPARE(catalogued, expected);
    for (int page = 0; page < RegisterPageCount; ++page) {
        // Only registers with a radio position count toward a page. RampGen has 15 documented
        // rows, but V_ACTUAL, STATUS and A_ACTUAL have position -1, which leaves 12.
        const auto onPage = std::count_if(documented().begin(), documented().end(), [page](const Documented &d) {
            return d.page == page && d.position >= 0;
        });
        QCOMPARE(RegisterCountOnPage(RegisterPageId(page)), int(onPage));
    }
}

void TestRegisterCatalogue::pageControlsCarryTheCaptions_data()
{
    // Control object names paired with the captions they should show, in order. A check box gives
    // a one-item list holding its text.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("MODE ramp modes") << "CbRampGenMode1" << kRampModes;
    QTest::newRow("MODE bits") << "CbRampGenMode2" << kModeBits;
    QTest::newRow("ENC_MODE") << "CbEncClrMode" << kEncModeBits;
    QTest::newRow("VENC_US_SEL angle") << "CbVEncUsSelAngle" << kAngles;
    QTest::newRow("VENC_US_SEL microsteps") << "CbVEncUsSelMStep" << kMicrosteps;
    QTest::newRow("STEP_DIR_MODE") << "CbStepDirMode" << kStepDirBits;
    QTest::newRow("SWITCH_MODE") << "CbSwitchMode" << kSwitchModeBits;
    QTest::newRow("INTERRUPT_MASK") << "CbInterruptMask" << kInterruptBits;
    QTest::newRow("INTERRUPT_FLAG") << "CbInterruptFlags" << kInterruptBits;
    // The SEQ_MODE and CURRENT_CTRL flags are single check boxes. Only their own caption is
    // compared, not field captions such as "Operation:".
    QTest::newRow("SEQ_MODE stop") << "CheckSeqMode" << QStringList{"Sequencer stop"};
    QTest::newRow("CURRENT_CTRL operation MD") << "CheckCurrentCtrlOpMD" << QStringList{"MD"};
    QTest::newRow("CURRENT_CTRL standby MD") << "CheckCurrentCtrlStdbyMD" << QStringList{"MD"};
}

void TestRegisterCatalogue::pageControlsCarryTheCaptions()
{
    QFETCH(QString, control);
    QFETCH(QStringList, captions);
    Window w;
    QWidget *widget = findControl(w.form, control.toLatin1().constData());
    QStringList shown;
    if (auto *list = qobject_cast<QComboBox *>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
    } else if (auto *combo = qobject_cast<TCheckedComboBinary *>(widget)) {
        shown = combo->Items();
    } else {
        shown << qobject_cast<QCheckBox *>(widget)->text();
    }
    QCOMPARE(shown, captions);
}

void TestRegisterCatalogue::compositeTelegrams_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("telegram");
    // VELOCITY is ramp value 2 in bits 0-1. Shaft and PID on are flag items 2 and 6, shifted up
    // two bits to 0x110. Together they give 0x112 after the write byte 0x80.
    QTest::newRow("MODE velocity, shaft, PID on")
        << int(PageRampGen) << 0 << QStringList{"CbRampGenMode1=VELOCITY", "CbRampGenMode2=BIT 4: Shaft",
                                                 "CbRampGenMode2=BIT 8: PID on"}
        << "80 00 00 01 12";
    // VENC_US_SEL at 0x19 is written as 0x99. Angle item 2 sets bit 9 and microstep item 1 sets
    // bit 0, giving 0x201.
    QTest::newRow("VENC_US_SEL 112.5 degrees, 1024 microsteps")
        << int(PageEncoder) << 6
        << QStringList{QString::fromUtf8("CbVEncUsSelAngle=10 = 112.5\u00B0"), "CbVEncUsSelMStep=01 = 1024"}
        << "99 00 00 02 01";
    // SEQ_MODE at 0x54 is written as 0xD4. Divider 5 plus the stop flag at bit 7 gives 0x85.
    QTest::newRow("SEQ_MODE divider 5, stop") << int(PageSequencer) << 0
                                              << QStringList{"EditSeqMode=5", "CheckSeqMode=on"} << "D4 00 00 00 85";
}

void TestRegisterCatalogue::compositeTelegrams()
{
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(QStringList, settings);
    QFETCH(QString, telegram);
    Window w;
    // Selecting the register first enables its controls and makes it the register whose telegram
    // the SPI labels show.
    clickRegister(w.form, page, position);
    // Settings are applied in order; bit-combo checks accumulate.
    for (const QString &setting : settings)
        setControl(w, setting);
    QCOMPARE(w.telegram(), telegram);
}

void TestRegisterCatalogue::compositeCopies_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("telegram");
    // The display holds 0x201 as ten binary digits, bit 9 for angle item 2 and bit 0 for microstep
    // item 1. Copying must therefore give the same telegram as choosing the items by hand.
    QTest::newRow("VENC_US_SEL") << int(PageEncoder) << 6 << QStringList{"StaticVEncUsSel=1000000001"}
                                 << "99 00 00 02 01";
    // The lit LED stands for the stop flag. Divider 5 plus bit 7 gives 0x85, matching
    // compositeTelegrams.
    QTest::newRow("SEQ_MODE") << int(PageSequencer) << 0 << QStringList{"StaticSeqMode=5", "LedSeqMode=lit"}
                              << "D4 00 00 00 85";
    // Operation 10 with its MD LED lit gives 0x8A in the low byte. Standby 3 with MD off gives the
    // 03 above it.
    QTest::newRow("CURRENT_CTRL") << int(PageSequencer) << 1
                                  << QStringList{"StaticCurrentCtrlOp=10", "LedCurrentCtrlOpMD=lit",
                                                 "StaticCurrentCtrlStdby=3", "LedCurrentCtrlStdbyMD=off"}
                                  << "D5 00 00 03 8A";
}

void TestRegisterCatalogue::compositeCopies()
{
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(QStringList, shown);
    QFETCH(QString, telegram);
    Window w;
    clickRegister(w.form, page, position);
    for (const QString &display : shown)
        setControl(w, display);
    // The copy button is found by the name in the page's layout, so each page presses its own
    // button. The telegram is read after the copy has moved the display values into the editors.
    QTest::mouseClick(findControl(w.form, w.form.RegisterPages[page]->layout().copyButton), Qt::LeftButton);
    QCOMPARE(w.telegram(), telegram);
}
