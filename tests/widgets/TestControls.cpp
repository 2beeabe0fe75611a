/*
 * Tests IntSpinEdit, the character, parsing and clamping helpers it is built on, and the small LED
 * widget. The helpers are checked table by table. SpinWindow adds a second field so that focus can
 * leave the editor and trigger its clamp. The rows show the conventions: min and max both 0 mean
 * the whole int32 range, typed text is kept as typed while editing, empty or unreadable text reads
 * as min, and clamping rewrites the text. The LED tests check colour pairs, painting of the lit
 * and clicked colours, and repaint after a colour change.
 */
#include "Tests.h"

#include "widgets/IntSpinEdit.h"
#include "widgets/LedLittle.h"
#include "text/NumberFormat.h"
#include "text/SpinEditText.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// A window with the editor and a second field to move the focus to, as on a register page.
class SpinWindow {
public:
    SpinWindow(int32_t min, int32_t max)
    {
        // The decimal separator the editor takes is the program's, whatever the desktop uses.
        m_window.setLocale(ProgramNumberLocale());
        // The layout is parented to the window, so both widgets added to it become the window's
        // children and are deleted with it.
        auto *layout = new QVBoxLayout(&m_window);
        m_spin = new IntSpinEdit;
        m_spin->setMinValue(min);
        m_spin->setMaxValue(max);
        m_other = new QLineEdit;
        layout->addWidget(m_spin);
        layout->addWidget(m_other);
    }

    // Shows the window and puts the focus in the editor; false when the platform refuses.
    bool focusEditor()
    {
        m_window.show();
        if (!QTest::qWaitForWindowActive(&m_window))
            return false;
        // Checked afterwards because setFocus does not guarantee the focus moves.
        m_spin->setFocus();
        return m_spin->hasFocus();
    }

    void leaveEditor() { m_other->setFocus(); }

    IntSpinEdit *spin() const { return m_spin; }
    QString text() const { return m_spin->text(); }

private:
    QWidget m_window;
    IntSpinEdit *m_spin;
    QLineEdit *m_other;
};

// Every OnChange must name the editor that changed, since one handler serves a whole page.
bool allFromSender(const QSignalSpy &spy, IntSpinEdit *sender)
{
    // Each entry is one emission, and its first argument is the editor that sent it.
    for (const QList<QVariant> &args : spy) {
        if (args.at(0).value<IntSpinEdit *>() != sender)
            return false;
    }
    return true;
}

QRgb pixelAt(QWidget &widget, qreal fx, qreal fy)
{
    const QImage image = widget.grab().toImage();
    // fx and fy are fractions of the grabbed size; 0.62 of a 40-pixel LED is pixel 24.
    return image.pixel(int(image.width() * fx), int(image.height() * fy));
}

} // namespace

void TestControls::acceptsChar_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("accepted");
    // Digits, either sign and the given separator are accepted. The other separator, letters,
    // exponent, blank and non-ASCII digits are refused.
    QTest::newRow("0") << QChar(u'0') << QChar(u'.') << true;
    QTest::newRow("9") << QChar(u'9') << QChar(u'.') << true;
    QTest::newRow("plus") << QChar(u'+') << QChar(u'.') << true;
    QTest::newRow("minus") << QChar(u'-') << QChar(u'.') << true;
    QTest::newRow("point as separator") << QChar(u'.') << QChar(u'.') << true;
    QTest::newRow("comma when point is separator") << QChar(u',') << QChar(u'.') << false;
    QTest::newRow("comma as separator") << QChar(u',') << QChar(u',') << true;
    QTest::newRow("point when comma is separator") << QChar(u'.') << QChar(u',') << false;
    QTest::newRow("letter") << QChar(u'a') << QChar(u'.') << false;
    QTest::newRow("exponent") << QChar(u'e') << QChar(u'.') << false;
    QTest::newRow("blank") << QChar(u' ') << QChar(u'.') << false;
    QTest::newRow("arabic-indic three") << QChar(0x0663) << QChar(u'.') << false;
}

void TestControls::acceptsChar()
{
    QFETCH(QChar, c);
    QFETCH(QChar, separator);
    QFETCH(bool, accepted);
    QCOMPARE(SpinEditAcceptsChar(c, separator), accepted);
}

void TestControls::textValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");
    // The whole trimmed text must be a decimal int32 with at most one leading sign. The result is
    // not held to min and max. Empty, partial, decimal, hexadecimal or out-of-int32 text gives
    // min.
    QTest::newRow("negative") << "-5" << 0 << 0 << -5;
    QTest::newRow("leading plus") << "+7" << 0 << 0 << 7;
    QTest::newRow("leading zeros") << "007" << 0 << 0 << 7;
    QTest::newRow("minus zero") << "-0" << 0 << 0 << 0;
    QTest::newRow("surrounding blanks") << " 12 " << 0 << 0 << 12;
    QTest::newRow("largest") << "2147483647" << 0 << 0 << Int32Max;
    QTest::newRow("smallest") << "-2147483648" << 0 << 0 << Int32Min;
    // With range 0 to 15, "20" still reads as 20: reading never clamps.
    QTest::newRow("above max read as typed") << "20" << 0 << 15 << 20;
    QTest::newRow("below min read as typed") << "-3" << 0 << 15 << -3;
    QTest::newRow("empty gives min") << "" << 0 << 15 << 0;
    QTest::newRow("empty in venc range") << "" << -2048 << 2047 << -2048;
    QTest::newRow("blanks only") << "  " << -2048 << 2047 << -2048;
    QTest::newRow("minus alone") << "-" << -2048 << 2047 << -2048;
    QTest::newRow("plus alone") << "+" << 3 << 9 << 3;
    QTest::newRow("decimal") << "1.5" << -2048 << 2047 << -2048;
    QTest::newRow("point alone") << "." << 3 << 9 << 3;
    QTest::newRow("one past largest") << "2147483648" << -2048 << 2047 << -2048;
    QTest::newRow("one past smallest") << "-2147483649" << -2048 << 2047 << -2048;
    QTest::newRow("beyond 64 bits") << "99999999999999999999999" << 3 << 9 << 3;
    QTest::newRow("two signs") << "--5" << 3 << 9 << 3;
    QTest::newRow("trailing sign") << "5-" << 3 << 9 << 3;
    QTest::newRow("inner blank") << "1 2" << 3 << 9 << 3;
    QTest::newRow("hexadecimal") << "0x1F" << 3 << 9 << 3;
}

void TestControls::textValue()
{
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, expected);
    QCOMPARE(SpinEditValue(text, min, max), expected);
}

void TestControls::clamp_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");
    // A bounded range clamps into min and max. With 0 and 0 the value is kept, but limited to the
    // int32 range.
    QTest::newRow("above max") << qint64(20) << 0 << 15 << 15;
    QTest::newRow("below min") << qint64(-1) << 0 << 15 << 0;
    QTest::newRow("inside") << qint64(7) << 0 << 15 << 7;
    QTest::newRow("at max") << qint64(15) << 0 << 15 << 15;
    QTest::newRow("venc below") << qint64(-3000) << -2048 << 2047 << -2048;
    QTest::newRow("venc above") << qint64(2048) << -2048 << 2047 << 2047;
    QTest::newRow("unbounded negative kept") << qint64(-5) << 0 << 0 << -5;
    QTest::newRow("unbounded past largest") << qint64(Int32Max) + 1 << 0 << 0 << Int32Max;
    QTest::newRow("unbounded past smallest") << qint64(Int32Min) - 1 << 0 << 0 << Int32Min;
    // A range of one value, 5 to 5, gives 5 for any input.
    QTest::newRow("single-value range") << qint64(-9) << 5 << 5 << 5;
    QTest::newRow("bounded past 32 bits") << qint64(Int32Max) + 1 << -2048 << 2047 << 2047;
}

void TestControls::clamp()
{
    QFETCH(qint64, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, expected);
    QCOMPARE(SpinEditClamp(value, min, max), expected);
}

void TestControls::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("negative") << "-5" << 0 << 0 << "-5" << -5;
    // Refused keys leave no character; "\b" is a backspace that erases the last one.
    QTest::newRow("letters refused") << "1a2" << 0 << 0 << "12" << 12;
    QTest::newRow("blank and exponent refused") << "3 e4" << 0 << 0 << "34" << 34;
    QTest::newRow("above max kept as typed") << "20" << 0 << 15 << "20" << 20;
    QTest::newRow("minus alone reads min") << "-" << -2048 << 2047 << "-" << -2048;
    QTest::newRow("decimal kept, reads min") << "1.5" << -2048 << 2047 << "1.5" << -2048;
    QTest::newRow("comma refused") << "1,5" << 0 << 0 << "15" << 15;
    QTest::newRow("leading plus kept") << "+7" << 0 << 0 << "+7" << 7;
    // One past int32's largest is kept as text but reads as min, 0 here.
    QTest::newRow("past 32 bits kept, reads min") << "2147483648" << 0 << 0 << "2147483648" << 0;
    QTest::newRow("typed then erased") << "4\b" << -2048 << 2047 << "" << -2048;
}

// Starts from an emptied editor, so every accepted keystroke is exactly one change.
void TestControls::typing()
{
    QFETCH(QString, keys);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(int, value);

    SpinWindow window(min, max);
    QVERIFY(window.focusEditor());
    window.spin()->clear();
    QSignalSpy changes(window.spin(), &IntSpinEdit::OnChange);

    QTest::keyClicks(window.spin(), keys);

    QCOMPARE(window.text(), text);
    QCOMPARE(window.spin()->Value(), value);
    qsizetype accepted = 0;
    // Expected changes are one per accepted key or backspace. The count assumes '.' is accepted
    // and ',' refused, as in the table rows.
    for (const QChar c : keys)
        accepted += SpinEditAcceptsChar(c, u'.') || c == u'\b';
    QCOMPARE(changes.size(), accepted);
    QVERIFY(allFromSender(changes, window.spin()));
}

void TestControls::focusLossClamps_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("extraChanges");
    // On focus loss the text is rewritten to the clamped value, with one OnChange only when the
    // text actually changes. Empty, decimal or out-of-int32 text shows min. "+7" becomes "7", and
    // that counts as a change.
    QTest::newRow("above max") << "20" << 0 << 15 << "15" << 1;
    QTest::newRow("below min") << "-3" << 0 << 15 << "0" << 1;
    QTest::newRow("inside stays") << "7" << 0 << 15 << "7" << 0;
    QTest::newRow("unbounded negative stays") << "-5" << 0 << 0 << "-5" << 0;
    QTest::newRow("empty shows min") << "" << -2048 << 2047 << "-2048" << 1;
    QTest::newRow("decimal shows min") << "1.5" << 0 << 15 << "0" << 1;
    QTest::newRow("past 32 bits shows min") << "2147483648" << 0 << 0 << "0" << 1;
    QTest::newRow("plus sign dropped") << "+7" << 0 << 15 << "7" << 1;
}

void TestControls::focusLossClamps()
{
    QFETCH(QString, keys);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(int, extraChanges);

    SpinWindow window(min, max);
    QVERIFY(window.focusEditor());
    window.spin()->clear();
    QTest::keyClicks(window.spin(), keys);
    // The spy starts after typing, so only changes made by leaving the editor are counted.
    QSignalSpy changes(window.spin(), &IntSpinEdit::OnChange);

    window.leaveEditor();

    QVERIFY(!window.spin()->hasFocus());
    QCOMPARE(window.text(), text);
    QCOMPARE(changes.size(), extraChanges);
    QVERIFY(allFromSender(changes, window.spin()));
}

void TestControls::setValueClamps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");
    // setValue clamps, and it emits OnChange only when the shown text changes. Starting at 15 and
    // setting 20 clamps back to "15", so no signal is emitted.
    QTest::newRow("above max") << 0 << 15 << 0 << 20 << "15" << 1;
    QTest::newRow("below min") << -2048 << 2047 << 0 << -4000 << "-2048" << 1;
    QTest::newRow("inside") << 0 << 15 << 0 << 9 << "9" << 1;
    QTest::newRow("unbounded smallest") << 0 << 0 << 0 << Int32Min << "-2147483648" << 1;
    QTest::newRow("same text, no change") << 0 << 15 << 0 << 0 << "0" << 0;
    QTest::newRow("clamped to the text shown, no change") << 0 << 15 << 15 << 20 << "15" << 0;
}

void TestControls::setValueClamps()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, changes);

    IntSpinEdit spin;
    spin.setMinValue(min);
    spin.setMaxValue(max);
    spin.setValue(start);
    QSignalSpy spy(&spin, &IntSpinEdit::OnChange);

    spin.setValue(value);

    QCOMPARE(spin.text(), text);
    QCOMPARE(spy.size(), changes);
    QVERIFY(allFromSender(spy, &spin));
}

void TestControls::keySteps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");
    // Up and Down step by 1, and PageUp and PageDown by 10, clamped to the range. A step that
    // changes nothing emits nothing. For example, empty in -2048..2047 reads as -2048 and goes up
    // to -2047, and 10 paged up is 20, held at 15.
    QTest::newRow("up") << "0" << int(Qt::Key_Up) << 0 << 15 << "1" << 1;
    QTest::newRow("down") << "5" << int(Qt::Key_Down) << 0 << 15 << "4" << 1;
    QTest::newRow("down at min") << "0" << int(Qt::Key_Down) << 0 << 15 << "0" << 0;
    // Up from int32's largest stays put without overflow.
    QTest::newRow("up at largest") << "2147483647" << int(Qt::Key_Up) << 0 << 0 << "2147483647" << 0;
    QTest::newRow("down below zero unbounded") << "0" << int(Qt::Key_Down) << 0 << 0 << "-1" << 1;
    QTest::newRow("up from typed above max") << "20" << int(Qt::Key_Up) << 0 << 15 << "15" << 1;
    QTest::newRow("up from empty venc") << "" << int(Qt::Key_Up) << -2048 << 2047 << "-2047" << 1;
    QTest::newRow("page up clamped") << "10" << int(Qt::Key_PageUp) << 0 << 15 << "15" << 1;
    QTest::newRow("page down") << "-20" << int(Qt::Key_PageDown) << 0 << 0 << "-30" << 1;
}

void TestControls::keySteps()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(int, changes);

    SpinWindow window(min, max);
    QVERIFY(window.focusEditor());
    window.spin()->clear();
    QTest::keyClicks(window.spin(), start);
    QSignalSpy spy(window.spin(), &IntSpinEdit::OnChange);

    QTest::keyClick(window.spin(), Qt::Key(key));

    QCOMPARE(window.text(), text);
    QCOMPARE(spy.size(), changes);
}

// The buttons only step when the editor offers stepping; a plain QAbstractSpinBox offers none.
void TestControls::buttonsStep()
{
    SpinWindow window(-2048, 2047);
    QVERIFY(window.focusEditor());
    IntSpinEdit *spin = window.spin();
    // A style option built like the spin box's own, with both steps enabled, so the style returns
    // where the up and down buttons are.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.frame = true;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QPoint up =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin).center();
    const QPoint down =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin).center();
    QSignalSpy spy(spin, &IntSpinEdit::OnChange);

    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    QCOMPARE(spin->Value(), 1);
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    QCOMPARE(spin->Value(), -1);
    QCOMPARE(spy.size(), 3);

    // Read-only stops both button and key stepping.
    spin->setReadOnly(true);
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->Value(), -1);
}

// The page only sets the range; the editor must stay wide enough for its widest value.
void TestControls::sizeHintFitsRange()
{
    IntSpinEdit narrow;
    narrow.setMaxValue(15);
    IntSpinEdit wide;
    QVERIFY(wide.sizeHint().width() > narrow.sizeHint().width());
    // The widest int32 text.
    const int widest = wide.fontMetrics().horizontalAdvance(QStringLiteral("-2147483648"));
    QVERIFY(wide.sizeHint().width() > widest);
}

// Off must be told from lit at a glance: every dark variant is its partner's hue, darker.
void TestControls::ledDarkVariantsDarker()
{
    // Steps through the bright colours two at a time. Each is taken to be followed by its dark
    // partner in TLedLittleColor.
    for (int light = lcRed; light <= lcCyan; light += 2) {
        const QColor bright = LedRgb(TLedLittleColor(light));
        const QColor dark = LedRgb(TLedLittleColor(light + 1));
        QCOMPARE(dark.hue(), bright.hue());
        // Dark means a value below three quarters of the bright one.
        QVERIFY(dark.value() < bright.value() * 3 / 4);
    }
    QVERIFY(LedRgb(lcBlack).value() < LedRgb(lcDarkGray).value());
    // The value 14 gives the same colour as lcBlack.
    QCOMPARE(LedRgb(TLedLittleColor(14)), LedRgb(lcBlack));
}

// A sample in the lower right of the disc, away from the highlight, shows the colour itself.
void TestControls::ledPaintsColourAndClickColour()
{
    TODLedLittle led;
    // The default click colour is dark gray, and the preferred size is 13 by 13 pixels.
    QCOMPARE(led.ClicLedColor(), lcDarkGray);
    QCOMPARE(led.sizeHint(), QSize(13, 13));
    led.resize(40, 40);
    led.setLedColor(lcRed);
    QCOMPARE(led.LedColor(), lcRed);

    const QRgb lit = pixelAt(led, 0.62, 0.62);
    QVERIFY2(qRed(lit) > 150 && qGreen(lit) < 60 && qBlue(lit) < 60, qPrintable(QColor(lit).name()));

    QTest::mousePress(&led, Qt::LeftButton, {}, QPoint(20, 20));
    // While the mouse is held, the LED shows the grey click colour: red, green and blue within 8
    // of each other.
    const QRgb held = pixelAt(led, 0.62, 0.62);
    QVERIFY2(qAbs(qRed(held) - qGreen(held)) < 8 && qAbs(qGreen(held) - qBlue(held)) < 8 && qRed(held) > 60,
             qPrintable(QColor(held).name()));

    QTest::mouseRelease(&led, Qt::LeftButton, {}, QPoint(20, 20));
    // Releasing brings back exactly the lit colour.
    QCOMPARE(pixelAt(led, 0.62, 0.62), lit);

    led.setLedColor(lcDarkRed);
    QVERIFY(qRed(pixelAt(led, 0.62, 0.62)) < qRed(lit));
}

// The poll changes colours between user events; the LED must repaint on its own.
void TestControls::ledRepaintsOnColourChange()
{
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Counts paint events and returns false, so each still reaches the LED.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    TODLedLittle led;
    led.installEventFilter(&counter);
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));
    // Waits for the first paint, so the later count measures only the repaint caused by the colour
    // change.
    QTRY_VERIFY(counter.paints > 0);
    const int before = counter.paints;

    led.setLedColor(lcCyan);

    QTRY_VERIFY(counter.paints > before);
}
