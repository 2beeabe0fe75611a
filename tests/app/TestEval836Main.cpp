/*
 * Builds the main window over a FakePort and checks what it shows before any board answers. The
 * tests cover number formatting under a desktop locale with a decimal comma, the fixed window
 * frame, the geometry and text of the named controls, the start-up enabled state and action timer,
 * and the order and captions of the eight register pages. They also cover how Send's enabled state
 * follows the current page and the port's open flag, and the order in which owned objects are
 * destroyed. Each test builds its own window; showTab is the shared step that changes page and
 * confirms it.
 */
#include "FakePort.h"
#include "Tests.h"
#include "WindowDriver.h"

#include "app/Eval836Main.h"
#include "link/BoardLink.h"
#include "registers/StatusPoll.h"
#include "tools/ui/LinkLogWindow.h"
#include "tools/ui/ProfileWindow.h"
#include "tools/ui/ScopeWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>



// Runs once before the tests, so a machine whose locale already uses a decimal point fails here
// rather than letting numberFormatIgnoresDesktopLocale pass trivially.
void TestEval836Main::initTestCase()
{
    // CTest runs this executable under a German desktop locale.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
}

void TestEval836Main::numberFormatIgnoresDesktopLocale()
{
    // The desktop's own format has a decimal comma, or this test would prove nothing.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
    FakePort port;
    TFormEval836Main window(&port);
    // After the window is constructed, the application's default QLocale must use '.' and ','. The
    // checks cover formatting 1.5 with one decimal, parsing "2.25", and the locale inherited by
    // the window and its page control.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    QCOMPARE(QLocale().groupSeparator(), QStringLiteral(","));
    QCOMPARE(QLocale().toString(1.5, 'f', 1), QStringLiteral("1.5"));
    QCOMPARE(QLocale().toDouble(QStringLiteral("2.25")), 2.25);
    QCOMPARE(window.locale().decimalPoint(), QStringLiteral("."));
    QCOMPARE(window.PageControl->locale().decimalPoint(), QStringLiteral("."));
}

void TestEval836Main::frameAndOutline()
{
    FakePort port;
    TFormEval836Main window(&port);
    QCOMPARE(window.windowTitle(), QStringLiteral("KRV836 Evaluation Kit V1.05"));
    QCOMPARE(window.size(), QSize(662, 644));
    // Equal minimum and maximum sizes keep the window from being resized; with the maximise hint
    // cleared, only minimising is offered.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(window.font().pixelSize(), 11);

    // Each entry names a child by objectName, gives its geometry relative to its parent
    // (CbComPort's 97,24 lies inside GrpInterface), and gives the text expected of group boxes,
    // buttons and labels; entries of other types give {}.
    struct Place {
        const char *name;
        QRect geometry;
        QString text;
    };
    const Place places[] = {
        {"GrpInterface", {8, 8, 417, 89}, " Interface "},
        {"CbComPort", {97, 24, 224, 21}, {}},
        {"BtnOpen", {16, 22, 75, 25}, "&Open"},
        {"BtnClose", {327, 22, 75, 25}, "&Close"},
        {"StaticConnection", {16, 60, 386, 17}, ""},
        {"GrpRegisters", {8, 103, 641, 530}, " KRV836 Registers "},
        {"PageControl", {16, 16, 609, 433}, {}},
        {"GrpSPI", {364, 455, 261, 66}, " SPI Telegramme "},
        // Start-up replaced the layout's "88" by the telegram of the first register, MODE.
        {"StaticSPI0", {16, 24, 22, 23}, "80"},
        {"StaticSPI1", {44, 24, 22, 23}, "00"},
        {"StaticSPI2", {72, 24, 22, 23}, "00"},
        {"StaticSPI3", {100, 24, 22, 23}, "00"},
        {"StaticSPI4", {128, 24, 22, 23}, "00"},
        {"BtnSend", {172, 24, 75, 25}, "&Send"},
    };
    for (const Place &p : places) {
        auto *widget = window.findChild<QWidget *>(p.name);
        // Stops with the missing name before geometry() is called on a null widget.
        QVERIFY2(widget, p.name);
        QCOMPARE(widget->geometry(), p.geometry);
        // Casts are tried in this order; a widget that is none of the three has only its geometry
        // compared.
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            QCOMPARE(group->title(), p.text);
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), p.text);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), p.text);
    }
    // The telegram bytes use a 16-pixel font against the window's 11.
    QCOMPARE(window.findChild<QLabel *>("StaticSPI3")->font().pixelSize(), 16);
}

void TestEval836Main::startState()
{
    FakePort port;
    TFormEval836Main window(&port);
    QCOMPARE(window.PageControl->currentIndex(), int(PageRampGen));
    QVERIFY(window.BtnOpen->isEnabled());
    QVERIFY(window.CbComPort->isEnabled());
    QVERIFY(!window.BtnClose->isEnabled());
    QVERIFY(!window.BtnSend->isEnabled());
    QVERIFY(window.StaticConnection->text().isEmpty());
    // The action timer ticks every 5 ms with a precise timer type, and stays stopped while no port
    // is open.
    auto *timer = window.findChild<QTimer *>("TimerActions");
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(!timer->isActive());
}

void TestEval836Main::pagesInOrder()
{
    FakePort port;
    TFormEval836Main window(&port);
    const QStringList names{"TabRampGen", "TabEncoder", "TabPID", "TabStepDir",
                            "TabRefSwitch", "TabSequencer", "TabInterrupt", "TabRAM"};
    const QStringList captions{"Ramp Generator", "Encoder", "PID", "Step/Direction",
                               "Reference Switches", "Sequencer", "Interrupt", "RAM (Sine Wave)"};
    // Object names and captions are compared by index, so reordering the tabs breaks both lists at
    // once.
    QCOMPARE(window.PageControl->count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(window.PageControl->widget(i)->objectName(), names[i]);
        QCOMPARE(window.PageControl->tabText(i), captions[i]);
    }
}

void TestEval836Main::showTab(TFormEval836Main &window, int index)
{
    // Changes page through clickTab and confirms it became current, so a click that misses fails
    // here rather than in a later check.
    clickTab(window, index);
    QCOMPARE(window.PageControl->currentIndex(), index);
}

void TestEval836Main::ramPageDisablesSendAndBlanksTelegram()
{
    FakePort port;
    // Setting the fake's flag marks the port open without clicking Open, so Send can be enabled on
    // register pages.
    port.opened = true;
    TFormEval836Main window(&port);
    window.show();
    showTab(window, PagePID);
    QVERIFY(window.BtnSend->isEnabled());
    showTab(window, PageRAM);
    QVERIFY(!window.BtnSend->isEnabled());
    // Every byte label of the SPI telegram is empty on the RAM page.
    for (QLabel *byte : window.StaticSPI)
        QCOMPARE(byte->text(), QString());
}

void TestEval836Main::sendFollowsPortOnPageChange()
{
    FakePort port;
    TFormEval836Main window(&port);
    window.show();
    showTab(window, PageEncoder);
    QVERIFY(!window.BtnSend->isEnabled()); // port closed

    port.opened = true;
    // Alternating RAM with other pages shows Send comes back on leaving RAM, not only that it goes
    // off on entering it.
    for (int page : {int(PageRAM), int(PageInterrupt), int(PageRAM), int(PageRampGen)}) {
        showTab(window, page);
        QCOMPARE(window.BtnSend->isEnabled(), page != PageRAM);
    }

    port.opened = false;
    showTab(window, PageSequencer);
    QVERIFY(!window.BtnSend->isEnabled());
}

void TestEval836Main::ownedObjectsGoBeforeWhatTheyReferTo()
{
    FakePort port;
    // Held in a unique_ptr so reset() destroys the window at a chosen point while the destroyed
    // connections are still watching.
    auto window = std::make_unique<TFormEval836Main>(&port);
    // Clicking the three tool buttons creates the windows, so each exists and can be watched.
    window->BtnLinkLogClick();
    window->BtnScopeClick();
    window->BtnProfileClick();
    QStringList gone;
    // Appends each name as its object emits destroyed, recording the destruction order; gone
    // outlives the window.
    const auto watch = [&gone](QObject *owned, const QString &name) {
        QObject::connect(owned, &QObject::destroyed, [&gone, name] { gone << name; });
    };
    watch(window->linkLogWindow(), QStringLiteral("link log window"));
    watch(window->scope(), QStringLiteral("scope"));
    watch(window->profileWindow(), QStringLiteral("profile window"));
    watch(&window->poll(), QStringLiteral("poll"));
    watch(&window->link(), QStringLiteral("link"));

    window.reset();
    // The tool windows read the poll and the link (the log window its log, which the link
    // feeds), and the poll reads the link: each goes before what it refers to.
    QCOMPARE(gone.size(), 5);
    // Only the last two places are fixed. The three tool windows may go in any order among
    // themselves, but all before the poll, which goes before the link.
    QCOMPARE(gone.at(3), QStringLiteral("poll"));
    QCOMPARE(gone.at(4), QStringLiteral("link"));
}
