/*
 * Tests the message dialog at two levels. The first is the pure layout arithmetic of
 * ScaleDialogUnit, MessageSpacingFor and LayoutMessage on fixed 6-by-13 dialog units. The second
 * is the built TMessageForm with its buttons, keys, clipboard copy, wrapping and placement.
 * runDialog arms onNextModal before ShowMessageBox, so each test's action runs inside the dialog's
 * own modal loop, and the value ShowMessageBox returns is what the test compares.
 */
#include "ModalHelper.h"
#include "Tests.h"

#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "text/MessageLayout.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr MessageButtons OkOnly = ButtonSet({MessageButton::OK});

// Fixes the dialog units at 6 wide and 13 high, so the layout pixels below follow from the spacing
// test: margins 12 and 13, spacings 15 and 16, buttons at least 75 by 23.
MessageLayoutInput sixByThirteen(QSize text, bool icon, int buttons)
{
    MessageLayoutInput in;
    in.units = {6, 13};
    in.text = text;
    in.hasIcon = icon;
    in.buttonCount = buttons;
    return in;
}

// Buttons carry their kind as object name, as errorDialogOutline checks for OK; an unknown name
// gives null.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Shows a dialog and lets act do something to it from inside its modal loop.
int runDialog(const QString &text, MessageKind kind, MessageButtons buttons,
              std::function<void(TMessageForm *)> act)
{
    // Holding the returned watch until ShowMessageBox returns keeps it alive through the dialog's
    // modal loop; act gets null if the modal is not a TMessageForm.
    const auto watch = onNextModal([act](QWidget *modal) { act(qobject_cast<TMessageForm *>(modal)); });
    return ShowMessageBox(text, kind, buttons, 0);
}

} // namespace

void TestMessageBox::dialogUnitRounding_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("expected");
    // Rows feed n*unit/divisor: the product is taken before dividing, and the quotient is rounded
    // to nearest with halves away from zero, so 0.5 becomes 1 and -0.5 becomes -1.
    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("quarter down") << 10 << 13 << 8 << 16;     // 16.25
    QTest::newRow("three quarters up") << 14 << 13 << 8 << 23; // 22.75
    QTest::newRow("half away from zero") << 1 << 2 << 4 << 1;
    QTest::newRow("negative half away from zero") << -1 << 2 << 4 << -1;
    QTest::newRow("product first") << 50 << 7 << 4 << 88;    // 87.5, not 50/4*7
}

void TestMessageBox::dialogUnitRounding()
{
    QFETCH(int, n);
    QFETCH(int, unit);
    QFETCH(int, divisor);
    QFETCH(int, expected);
    QCOMPARE(ScaleDialogUnit(n, unit, divisor), expected);
}

void TestMessageBox::spacingFromDialogUnits()
{
    // Each expected value matches a dialog-unit count scaled as in dialogUnitRounding: 12 is 8 at
    // 6/4, 16 is 10 at 13/8 from 16.25, 23 is 14 at 13/8 from 22.75, and 75 is 50 at 6/4.
    const MessageSpacing s = MessageSpacingFor({6, 13});
    QCOMPARE(s.horizontalMargin, 12);
    QCOMPARE(s.verticalMargin, 13);
    QCOMPARE(s.horizontalSpacing, 15);
    QCOMPARE(s.verticalSpacing, 16);
    QCOMPARE(s.minimumButtonWidth, 75);
    QCOMPARE(s.buttonHeight, 23);
    QCOMPARE(s.buttonSpacing, 6);
}

void TestMessageBox::layoutWithIconAndOneButton()
{
    MessageLayoutInput in = sixByThirteen(QSize(200, 13), true, 1);
    in.widestCaption = 30;
    const MessageLayout l = LayoutMessage(in);
    // The icon row is 32 icon + 15 spacing + 200 text = 247 wide, and as high as the taller of
    // icon and text, 32.
    QCOMPARE(l.iconText, QSize(247, 32));
    // Width adds a 12 margin on each side, 247 + 24 = 271; height stacks margin 13, icon row 32,
    // spacing 16, button 23 and margin 13 = 97.
    QCOMPARE(l.client, QSize(271, 97));
    QCOMPARE(l.icon, QRect(12, 13, 32, 32));
    QCOMPARE(l.message, QRect(12 + 47, 13, 200, 13));
    // A widest caption of 30 is below the 75 minimum, so the minimum wins.
    QCOMPARE(l.button, QSize(75, 23));
    // The lone button is centred at (271 - 75) / 2 = 98 and sits below the margin, the icon row
    // and the spacing.
    QCOMPARE(l.buttons, QList<QPoint>{QPoint((271 - 75) / 2, 32 + 13 + 16)});
}

void TestMessageBox::shortTextTakesButtonRowWidth()
{
    // Three buttons, one of them with a caption wider than the minimum width.
    MessageLayoutInput in = sixByThirteen(QSize(20, 13), false, 3);
    in.widestCaption = 90;
    const MessageLayout l = LayoutMessage(in);
    // The caption of 90 beats the 75 minimum, so all three buttons take it; 270 plus two gaps of 6
    // gives 282, wider than the 20-pixel text, so the row sets the width.
    const int row = 3 * 90 + 2 * 6;
    QCOMPARE(l.client.width(), row + 24);
    QCOMPARE(l.client.height(), 13 + 23 + 16 + 26);
    // Buttons step by 90 + 6 from the 12 margin; their top of 42 is margin 13 + text 13 + spacing
    // 16.
    QCOMPARE(l.buttons, (QList<QPoint>{{12, 42}, {108, 42}, {204, 42}}));
    QVERIFY(l.icon.isNull());

    // With no buttons only the text and margins count: 20 + 24 = 44.
    const MessageLayout none = LayoutMessage(sixByThirteen(QSize(20, 13), false, 0));
    QCOMPARE(none.client.width(), 20 + 24);
    QVERIFY(none.buttons.isEmpty());
}

void TestMessageBox::rightToLeftMirrorsMessage()
{
    MessageLayoutInput in = sixByThirteen(QSize(200, 13), true, 1);
    in.rightToLeft = true;
    const MessageLayout l = LayoutMessage(in);
    // Mirroring keeps the distance from the far edge: the left-to-right left of 59 and width 200
    // in a 271 client give 271 - 59 - 200 = 12.
    QCOMPARE(l.message.left(), 271 - 59 - 200);
}

void TestMessageBox::defaultAndCancelButtons_data()
{
    using B = MessageButton;
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton"); // -1: none
    QTest::addColumn<int>("cancelButton");
    QTest::newRow("OK") << int(OkOnly) << int(B::OK) << int(B::OK);
    QTest::newRow("Yes No") << int(ButtonSet({B::Yes, B::No})) << int(B::Yes) << int(B::No);
    QTest::newRow("Yes No Cancel") << int(ButtonSet({B::Yes, B::No, B::Cancel})) << int(B::Yes) << int(B::Cancel);
    QTest::newRow("OK Cancel") << int(ButtonSet({B::OK, B::Cancel})) << int(B::OK) << int(B::Cancel);
    // Without a Cancel or No button nothing answers Escape, and Retry rather than the first button
    // is the default.
    QTest::newRow("Abort Retry Ignore") << int(ButtonSet({B::Abort, B::Retry, B::Ignore})) << int(B::Retry) << -1;
    QTest::newRow("none") << 0 << -1 << -1;
}

void TestMessageBox::defaultAndCancelButtons()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, cancelButton);
    const auto index = [](std::optional<MessageButton> b) { return b ? int(*b) : -1; };
    QCOMPARE(index(DefaultButton(MessageButtons(buttons))), defaultButton);
    QCOMPARE(index(CancelButton(MessageButtons(buttons))), cancelButton);
}

void TestMessageBox::errorDialogOutline()
{
    const std::unique_ptr<TMessageForm> form(BuildMessageForm("File load error!", MessageKind::Error, OkOnly));
    QCOMPARE(form->windowTitle(), QStringLiteral("Error"));
    auto *image = form->findChild<QLabel *>("Image");
    QVERIFY(image);
    QCOMPARE(image->pixmap().isNull(), false);
    QCOMPARE(image->geometry().size(), QSize(32, 32));
    QCOMPARE(form->Message->objectName(), QStringLiteral("Message"));
    QCOMPARE(form->Message->text(), QStringLiteral("File load error!"));
    const QList<QPushButton *> buttons = form->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->objectName(), QStringLiteral("OK"));
    QCOMPARE(buttons[0]->text(), QStringLiteral("&OK"));
    QVERIFY(buttons[0]->isDefault());
    QVERIFY(form->minimumSize() == form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));

    // A Custom kind has no icon and takes its title from the application title, so that title is
    // set first.
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    const std::unique_ptr<TMessageForm> custom(BuildMessageForm("x", MessageKind::Custom, OkOnly));
    QVERIFY(!custom->findChild<QLabel *>("Image"));
    QCOMPARE(custom->windowTitle(), QStringLiteral("KRV836 Evaluation Kit"));
}

void TestMessageBox::okDialogResults_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    // OK alone is both default and cancel button, so Enter, Escape and a click all return OK's 1,
    // while closing the window returns 2.
    QTest::newRow("Enter") << "enter" << 1;
    QTest::newRow("Escape") << "escape" << 1;
    QTest::newRow("click") << "click" << 1;
    QTest::newRow("close command") << "close" << 2;
}

void TestMessageBox::okDialogResults()
{
    QFETCH(QString, action);
    QFETCH(int, expected);
    const int result = runDialog("File load error!", MessageKind::Error, OkOnly, [action](TMessageForm *form) {
        if (action == "enter")
            QTest::keyClick(form, Qt::Key_Return);
        else if (action == "escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else if (action == "click")
            QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
        else
            form->close();
    });
    QCOMPARE(result, expected);
}

void TestMessageBox::yesNoKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Enter gives Yes") << int(Qt::Key_Return) << 6;
    QTest::newRow("Escape gives No") << int(Qt::Key_Escape) << 7;
}

void TestMessageBox::yesNoKeys()
{
    QFETCH(int, key);
    QFETCH(int, expected);
    const int result = runDialog("Go on?", MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                                 [key](TMessageForm *form) { QTest::keyClick(form, Qt::Key(key)); });
    QCOMPARE(result, expected);
}

void TestMessageBox::escapeWithoutCancelButtonDoesNothing()
{
    bool stillOpen = false;
    const int result = runDialog(
        "Disk?", MessageKind::Warning,
        ButtonSet({MessageButton::Abort, MessageButton::Retry, MessageButton::Ignore}), [&](TMessageForm *form) {
            // Retry is the default here, yet Escape must leave the dialog up because this set has
            // no cancel button; the Ignore click then ends the loop with 5.
            QCOMPARE(button(form, "Retry")->isDefault(), true);
            QTest::keyClick(form, Qt::Key_Escape);
            stillOpen = form->isVisible();
            QTest::mouseClick(button(form, "Ignore"), Qt::LeftButton);
        });
    QVERIFY(stillOpen);
    QCOMPARE(result, 5);
}

void TestMessageBox::helpDoesNotClose()
{
    bool stillOpen = false;
    int helpContext = -1;
    const int result = runDialog(
        "Text", MessageKind::Information, ButtonSet({MessageButton::OK, MessageButton::Help}),
        [&](TMessageForm *form) {
            // HelpContext is set inside the loop, before the click, so helpRequested carries 17.
            form->HelpContext = 17;
            QObject::connect(form, &TMessageForm::helpRequested, [&](int context) { helpContext = context; });
            QTest::mouseClick(button(form, "Help"), Qt::LeftButton);
            stillOpen = form->isVisible();
            QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
        });
    QVERIFY(stillOpen);
    QCOMPARE(helpContext, 17);
    QCOMPARE(result, 1);
}

void TestMessageBox::ctrlCCopiesDialogText()
{
    QGuiApplication::clipboard()->clear();
    runDialog("File load error!", MessageKind::Error, OkOnly, [](TMessageForm *form) {
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(form, Qt::Key_Return);
    });
    const QString divider(27, '-');
    // The copy is framed by 27-dash dividers with CRLF line ends and holds the title, the text,
    // then the button captions without their '&' and followed by spaces.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             divider + "\r\nError\r\n" + divider + "\r\nFile load error!\r\n" + divider + "\r\nOK   \r\n" + divider
                 + "\r\n");

    // Ctrl with another modifier copies nothing.
    QGuiApplication::clipboard()->clear();
    runDialog("Other", MessageKind::Error, OkOnly, [](TMessageForm *form) {
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(form, Qt::Key_Return);
    });
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestMessageBox::longTextWrapsAtHalfScreen()
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QString text;
    // Grows the text to at least three half-screens of one-line width, so keeping it within half a
    // screen forces three or more lines.
    while (QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(text) < 3 * halfScreen)
        text += QStringLiteral("Communication with the evaluation board failed. ");
    const std::unique_ptr<TMessageForm> form(BuildMessageForm(text, MessageKind::Error, OkOnly));
    const QPoint du = AverageCharSize(form->font());
    const MessageSpacing s = MessageSpacingFor({du.x(), du.y()});
    QVERIFY(form->Message->width() <= halfScreen);
    QVERIFY(form->Message->height() >= 3 * du.y());
    // The form may be at most as wide as the text plus a 32-pixel icon, the spacing beside it and
    // both margins.
    QVERIFY(form->width() <= halfScreen + 32 + s.horizontalSpacing + 2 * s.horizontalMargin);
}

void TestMessageBox::everyLineBreakBreaksTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("CR") << QStringLiteral("Functions: sin\rVariables: x\rOperators: +\rEnd");
    QTest::newRow("LF") << QStringLiteral("Functions: sin\nVariables: x\nOperators: +\nEnd");
    QTest::newRow("CR LF") << QStringLiteral("Functions: sin\r\nVariables: x\r\nOperators: +\r\nEnd");
    QTest::newRow("mixed") << QStringLiteral("Functions: sin\r\nVariables: x\rOperators: +\nEnd");
}

void TestMessageBox::everyLineBreakBreaksTheLine()
{
    QFETCH(QString, text);
    const std::unique_ptr<TMessageForm> form(BuildMessageForm(text, MessageKind::Information, OkOnly));
    const QFontMetrics metrics(form->font());
    // Every break form, CR, LF or CR LF, mixed or not, is shown as a single LF.
    QCOMPARE(form->Message->text(), QStringLiteral("Functions: sin\nVariables: x\nOperators: +\nEnd"));
    // Four lines, measured as drawn: as high as four lines and as wide as the widest.
    const auto measured = [&metrics](const QString &lines) {
        return metrics.boundingRect(QRect(0, 0, 1000, 0), Qt::AlignLeft, lines).size();
    };
    QCOMPARE(form->Message->height(), measured(QStringLiteral("a\nb\nc\nd")).height());
    QCOMPARE(form->Message->width(), measured(QStringLiteral("Functions: sin")).width());
    QVERIFY(form->dialogText().contains(text)); // Ctrl+C copies the text as given
}

void TestMessageBox::captionWidthMeasuredOnce()
{
    // Zero means the caption is not measured yet; this holds only because no earlier test in this
    // class, run in declaration order, builds a Continue button.
    QCOMPARE(ButtonCaptionWidth(MessageButton::Continue), 0);
    const std::unique_ptr<TMessageForm> first(
        BuildMessageForm("a", MessageKind::Custom, ButtonSet({MessageButton::Continue})));
    const int measured = ButtonCaptionWidth(MessageButton::Continue);
    QVERIFY(measured > 8);

    // A larger font later does not measure the caption again.
    const QFont before = QApplication::font("QMessageBox");
    QFont big = before;
    big.setPixelSize(40);
    QApplication::setFont(big, "QMessageBox");
    const std::unique_ptr<TMessageForm> second(
        BuildMessageForm("a", MessageKind::Custom, ButtonSet({MessageButton::Continue})));
    QApplication::setFont(before, "QMessageBox");
    QCOMPARE(ButtonCaptionWidth(MessageButton::Continue), measured);
}

void TestMessageBox::centredOverMainWindow()
{
    QWidget main;
    main.setGeometry(40, 60, 500, 300);
    main.show();
    // Registers the window as the one to centre over; it is reset to null afterwards because main
    // is destroyed when the test ends.
    SetApplicationMainWindow(&main);
    QPoint dialogCentre;
    runDialog("Where am I?", MessageKind::Information, OkOnly, [&](TMessageForm *form) {
        dialogCentre = form->frameGeometry().center();
        form->close();
    });
    SetApplicationMainWindow(nullptr);
    // The dialog is placed before its frame exists, so its centre may be off by the frame's width.
    QVERIFY((dialogCentre - main.frameGeometry().center()).manhattanLength() <= 4);
}
