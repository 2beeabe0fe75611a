/*
 * Tests TCheckedComboBinary, a combo whose text shows one binary digit per item of a checkable
 * drop-down list. The tests use its public calls and its children found by object name: TextField,
 * DropButton, DropDown, CheckList and ListMenu. Host puts a combo in a shown window and sends
 * mouse input to the window handle, so an open drop-down popup sees it first. checkBoxOf finds
 * where a row's check box is drawn, so a click lands on it under any style. The tests check digit
 * order, OnChange and OnClick counts, drop-down size and placement, the close-click guard that
 * keeps a closing press from reopening the list, and layout against font.
 */
#include "Tests.h"

#include "widgets/CheckComboBin.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

namespace {

// Gives "BIT 0" up to "BIT count-1"; a count of zero or less gives an empty list.
QStringList numberedItems(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("BIT %1").arg(i);
    return items;
}

// As many items as the MODE register's combo has.
const QStringList EightBits = numberedItems(8);

// A shown window holding one combo, with mouse input that goes the way the window system sends it:
// to the top-level window, where an open drop-down sees it first.
struct Host {
    // Declared before the pointers, so it exists when the constructor passes it as the combo's
    // parent; it owns the combo and deletes it.
    QWidget window;
    // Set in the constructor. The three pointers below are looked up by object name and type, and
    // each is null if the combo has no such child.
    TCheckedComboBinary *combo;
    QToolButton *button;
    QWidget *dropDown;
    QListWidget *list;

    explicit Host(const QStringList &items = EightBits)
        : combo(new TCheckedComboBinary(&window))
        , button(combo->findChild<QToolButton *>("DropButton"))
        , dropDown(combo->findChild<QWidget *>("DropDown"))
        , list(combo->findChild<QListWidget *>("CheckList"))
    {
        // Puts the window at a fixed place on the screen, so global positions in the placement
        // tests start from known coordinates.
        window.setGeometry(100, 100, 300, 80);
        // The combo's height may still follow its font: layoutFollowsFont shows the height set by
        // the font, not by the geometry asked for.
        combo->setGeometry(10, 10, 121, 21);
        combo->setItems(items);
        window.show();
    }

    // Events go to the window handle, so points local to a child must be mapped into window
    // coordinates first.
    QPoint inWindow(QWidget *target, QPoint local) const { return target->mapTo(&window, local); }
    void press(QWidget *target, QPoint local)
    {
        // Sent to the QWindow rather than to the widget, so Qt routes the press as it routes real
        // input and an open popup gets it first.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, inWindow(target, local));
    }
    void release(QWidget *target, QPoint local)
    {
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, inWindow(target, local));
    }
    void clickButton()
    {
        // Press and release at the button's centre; the point is mapped to the window first, like
        // press and release.
        const QPoint centre = inWindow(button, button->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
    }

    // mapToGlobal of (0, height) is the first screen row below the combo, one past its last pixel.
    int comboBottom() const { return combo->mapToGlobal(QPoint(0, combo->height())).y(); }
};

// Builds a style option like the one a checkable list row is drawn with, then asks the list's
// style where the check indicator of that row goes.
QRect checkBoxOf(QListWidget *list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list->item(row)->text();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
}

} // namespace

void TestCheckComboBin::itemsShowZerosQuietly()
{
    TCheckedComboBinary combo;
    // The spy starts before setItems, so a signal from setItems itself would be counted.
    QSignalSpy changed(&combo, &TCheckedComboBinary::OnChange);
    combo.setItems(EightBits);
    QCOMPARE(combo.GetBinaryText(), QStringLiteral("00000000"));

    combo.SetItemChecked(5, true);
    // Replacing the items drops the earlier check on item 5. The text has one digit per new item,
    // and none of them is checked.
    combo.setItems(numberedItems(3));
    QCOMPARE(combo.GetBinaryText(), QStringLiteral("000"));
    QVERIFY(!combo.ItemChecked(0));
    // Only the single SetItemChecked is counted: setItems clears checks without emitting OnChange.
    QCOMPARE(changed.count(), 1); // the SetItemChecked only
}

void TestCheckComboBin::checksShowAsDigits()
{
    TCheckedComboBinary combo;
    combo.setItems(EightBits);
    combo.SetItemChecked(0, true);
    combo.SetItemChecked(3, true);
    // Items 0 and 3 checked give "00001001": item 0 is the rightmost digit and item 7 the
    // leftmost. The text field shows the same string.
    QCOMPARE(combo.GetBinaryText(), QStringLiteral("00001001"));
    QCOMPARE(combo.findChild<QLineEdit *>("TextField")->text(), QStringLiteral("00001001"));
    QVERIFY(combo.ItemChecked(3));
    QVERIFY(!combo.ItemChecked(1));
}

void TestCheckComboBin::setItemCheckedRaisesForEveryValidIndex()
{
    TCheckedComboBinary combo;
    combo.setItems(EightBits);
    QSignalSpy changed(&combo, &TCheckedComboBinary::OnChange);

    // Setting a state the item already has still counts. Both calls with (3, true) emit, and so
    // does unchecking item 7, which was never checked.
    combo.SetItemChecked(3, true);
    combo.SetItemChecked(3, true);
    combo.SetItemChecked(7, false);
    QCOMPARE(changed.count(), 3);
    // The first signal argument is the combo itself.
    QCOMPARE(changed.at(0).at(0).value<TCheckedComboBinary *>(), &combo);

    // Indexes past either end are ignored: no signal and no change to the text.
    combo.SetItemChecked(8, true);
    combo.SetItemChecked(-1, true);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(combo.GetBinaryText(), QStringLiteral("00001000"));
}

void TestCheckComboBin::menuSelectsAndDeselectsAll()
{
    // Fourteen items, so the result can show that Select All covers more than eight bits.
    Host host(numberedItems(14));
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    QSignalSpy changed(host.combo, &TCheckedComboBinary::OnChange);
    host.combo->OpenDropDown();

    auto *menu = host.list->findChild<QMenu *>("ListMenu");
    const QPoint at(5, 5);
    // A context-menu request at (5, 5) in the viewport; its global position is taken from the same
    // point.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, host.list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(host.list->viewport(), &request);
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), QStringLiteral("&Select All"));
    QCOMPARE(entries[1]->text(), QStringLiteral("&DeSelect All"));

    // Select All sets all fourteen digits with one OnChange for the whole action, not one per
    // item.
    entries[0]->trigger();
    QCOMPARE(host.combo->GetBinaryText(), QString(14, '1'));
    QCOMPARE(changed.count(), 1);
    entries[1]->trigger();
    QCOMPARE(host.combo->GetBinaryText(), QString(14, '0'));
    QCOMPARE(changed.count(), 2);
    // Hides the menu, so it does not stay open into the next test.
    menu->hide();
}

void TestCheckComboBin::menuCaptionsChangeAtNextOpening()
{
    TCheckedComboBinary combo;
    combo.setItems(EightBits);
    // The same QAction objects are kept while their captions change, so the list taken here sees
    // later renames.
    const QList<QAction *> entries = combo.findChild<QMenu *>("ListMenu")->actions();
    combo.setCapSelectAll(QStringLiteral("&Alle"));
    combo.setCapDeSelectAll(QStringLiteral("&Keine"));
    // A new caption reaches the menu only when the drop-down is next opened, not when it is set.
    QCOMPARE(entries[0]->text(), QStringLiteral("&Select All"));

    combo.OpenDropDown();
    QCOMPARE(entries[0]->text(), QStringLiteral("&Alle"));
    QCOMPARE(entries[1]->text(), QStringLiteral("&Keine"));
}

void TestCheckComboBin::userTogglesUpdateText()
{
    Host host(numberedItems(4));
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    QSignalSpy changed(host.combo, &TCheckedComboBinary::OnChange);
    host.combo->OpenDropDown();
    QVERIFY(QTest::qWaitForWindowExposed(host.dropDown));

    // Clicking row 1's check box gives "0010": item 1 is the second digit from the right.
    QTest::mouseClick(host.list->viewport(), Qt::LeftButton, {}, checkBoxOf(host.list, 1).center());
    QCOMPARE(host.combo->GetBinaryText(), QStringLiteral("0010"));
    QCOMPARE(changed.count(), 1);

    // The item clicked is the current one: Space toggles it, not the first item.
    QTest::keyClick(host.list, Qt::Key_Space);
    // Space on the same current row unchecks it again, and this is one more OnChange.
    QCOMPARE(host.combo->GetBinaryText(), QStringLiteral("0000"));
    QCOMPARE(changed.count(), 2);
    // Toggling items leaves the list open.
    QVERIFY(host.combo->isDroppedDown());
}

void TestCheckComboBin::dropDownLinesRange_data()
{
    // setDropDownLines keeps values from 2 to 10 and ignores any other value, so the previous 5
    // stays.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("expected");
    QTest::newRow("below range") << 1 << 5;
    QTest::newRow("above range") << 11 << 5;
    QTest::newRow("lowest") << 2 << 2;
    QTest::newRow("highest") << 10 << 10;
}

void TestCheckComboBin::dropDownLinesRange()
{
    QFETCH(int, lines);
    QFETCH(int, expected);
    TCheckedComboBinary combo;
    // Sets the known starting value that a rejected value must leave in place.
    combo.setDropDownLines(5);
    combo.setDropDownLines(lines);
    QCOMPARE(combo.DropDownLines(), expected);
}

void TestCheckComboBin::columnsSetLinesOnOpening_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("items");
    // Every expected value matches items / columns + 1 in integer division, held within 2 to 10.
    // For example 14 / 2 + 1 = 8, 30 / 2 + 1 = 16 becomes 10, and 2 / 3 + 1 = 1 becomes 2. With
    // one column or none, the set lines stay.
    QTest::addColumn<int>("expected");
    QTest::newRow("two columns") << 2 << 14 << 8;
    QTest::newRow("one column keeps lines") << 1 << 14 << 5;
    QTest::newRow("no columns keeps lines") << 0 << 14 << 5;
    QTest::newRow("capped at ten") << 2 << 30 << 10;
    QTest::newRow("raised to two") << 3 << 2 << 2;
}

void TestCheckComboBin::columnsSetLinesOnOpening()
{
    QFETCH(int, columns);
    QFETCH(int, items);
    QFETCH(int, expected);
    TCheckedComboBinary combo;
    combo.setItems(numberedItems(items));
    combo.setDropDownLines(5);
    combo.setColumns(columns);
    // setColumns alone leaves DropDownLines as set; the value is worked out only when the list
    // opens.
    QCOMPARE(combo.DropDownLines(), 5);
    combo.OpenDropDown();
    QCOMPARE(combo.DropDownLines(), expected);
}

void TestCheckComboBin::columnsArrangeTheList()
{
    Host host(numberedItems(14));
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.combo->setColumns(2);
    host.combo->OpenDropDown();
    QVERIFY(QTest::qWaitForWindowExposed(host.dropDown));

    // Eight rows: items 0 to 7 in the first column, 8 to 13 in the second.
    const QRect first = host.list->visualItemRect(host.list->item(0));
    // With 14 items in two columns there are eight rows, so item 7 still sits in the first column.
    QCOMPARE(host.list->visualItemRect(host.list->item(7)).left(), first.left());
    const QRect ninth = host.list->visualItemRect(host.list->item(8));
    QCOMPARE(ninth.top(), first.top());
    // The second column starts half the list's width to the right of the first.
    QCOMPARE(ninth.left(), first.left() + host.list->width() / 2);
}

void TestCheckComboBin::dropDownSizeFollowsLongestCaption()
{
    // By characters, not pixels: "WWWW" is wider than "iiiii", and "lllll" ties with "iiiii".
    Host host({"WWWW", "iiiii", "lllll", "mm"});
    QFont font = host.combo->font();
    font.setPixelSize(15);
    host.combo->setFont(font);
    host.combo->setDropDownLines(4);
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // Index 1 wins: the longest caption is found by character count, and the first of two equal
    // lengths is kept.
    QCOMPARE(host.combo->LongestItemIndex(), 1);

    host.combo->OpenDropDown();
    QVERIFY(QTest::qWaitForWindowExposed(host.dropDown));
    QCOMPARE(host.list->font().pixelSize(), 15);
    // The drop-down is the longest caption's pixel width plus 25.
    QCOMPARE(host.dropDown->width(), QFontMetrics(font).horizontalAdvance("iiiii") + 25);
    const int row = host.list->visualItemRect(host.list->item(0)).height();
    QCOMPARE(host.dropDown->height(), row * 4 + 4);
    QVERIFY(host.list->visualItemRect(host.list->item(3)).bottom() < host.list->viewport()->height());
}

void TestCheckComboBin::opensBelowOrAbove_data()
{
    QTest::addColumn<int>("roomBelow"); // pixels between the list's bottom and the screen's last 20
    QTest::addColumn<bool>("above");
    // Room below of 0 still opens below; one pixel less opens above.
    QTest::newRow("plenty of room") << 100 << false;
    QTest::newRow("just enough room") << 0 << false;
    QTest::newRow("one pixel short") << -1 << true;
}

void TestCheckComboBin::opensBelowOrAbove()
{
    QFETCH(int, roomBelow);
    QFETCH(bool, above);
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // Opens once only to learn the list's height; Escape closes it again.
    host.combo->OpenDropDown();
    const int listHeight = host.dropDown->height();
    QTest::keyClick(host.list, Qt::Key_Escape);

    const QRect screen = host.window.screen()->geometry();
    // The target bottom for the combo leaves exactly roomBelow pixels between the list's bottom
    // and the screen's last 20 rows. For example, a screen from 0 to 1080 with a 200-pixel list
    // and roomBelow 0 gives 1080 - 20 - 0 - 200 = 860.
    const int bottom = screen.y() + screen.height() - 20 - roomBelow - listHeight;
    host.window.move(host.window.pos() + QPoint(0, bottom - host.comboBottom()));
    // The window manager moves the window asynchronously, so the check waits for it.
    QTRY_COMPARE(host.comboBottom(), bottom);

    host.combo->OpenDropDown();
    const QRect combo(host.combo->mapToGlobal(QPoint(0, 0)), host.combo->size());
    // The list is left-aligned with the combo. It ends just above the combo's top when above, or
    // starts just below its bottom when below.
    QCOMPARE(host.dropDown->x(), combo.left());
    if (above)
        QCOMPARE(host.dropDown->geometry().bottom(), combo.top() - 1);
    else
        QCOMPARE(host.dropDown->y(), combo.bottom() + 1);
}

void TestCheckComboBin::pressOnButtonClosesForGood()
{
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    QSignalSpy clicked(host.combo, &TCheckedComboBinary::OnClick);
    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());
    QCOMPARE(clicked.count(), 1);

    const QPoint centre = host.button->rect().center();
    // A press on the button while the list is open closes it at once.
    host.press(host.button, centre);
    QVERIFY(!host.combo->isDroppedDown());
    // Where the popup grabbed the mouse Qt would hand this press on to the button, which would open
    // the list again.
    QVERIFY(host.dropDown->testAttribute(Qt::WA_NoMouseReplay));
    // Releasing does not reopen the list or leave the guard set, and there is no second OnClick.
    host.release(host.button, centre);
    QVERIFY(!host.combo->isDroppedDown());
    QVERIFY(!host.combo->CloseClickGuard());
    QCOMPARE(clicked.count(), 1);

    // A later click opens the list normally.
    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());
    QCOMPARE(clicked.count(), 2);
}

void TestCheckComboBin::pressElsewhereClosesAndPassesOn_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("at");
    // Pixel column 0 and row 0 of the button count as elsewhere, like the text field.
    QTest::newRow("text field") << "TextField" << QPoint(20, 10);
    QTest::newRow("button's left column") << "DropButton" << QPoint(0, 8);
    QTest::newRow("button's top row") << "DropButton" << QPoint(8, 0);
}

void TestCheckComboBin::pressElsewhereClosesAndPassesOn()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());

    QWidget *widget = host.combo->findChild<QWidget *>(target);
    host.press(widget, at);
    QVERIFY(!host.combo->isDroppedDown());
    // The attribute is not set, so the closing press is passed on to whatever was under it.
    QVERIFY(!host.dropDown->testAttribute(Qt::WA_NoMouseReplay));
    QVERIFY(!host.combo->CloseClickGuard());
    host.release(widget, at);

    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());
}

void TestCheckComboBin::deactivationTakesGuardFromCursor_data()
{
    // In the drop button's coordinates; from its bottom-right pixel where fromLastPixel (its height
    // follows the font, which differs between platforms).
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("fromLastPixel");
    QTest::addColumn<bool>("guard");
    // The guard is set only when the cursor is inside the button but not in its column 0 or row 0.
    // The bottom-right pixel counts as inside, and one pixel below it does not.
    QTest::newRow("on the button") << QPoint(8, 8) << false << true;
    QTest::newRow("button's last pixel") << QPoint(0, 0) << true << true;
    QTest::newRow("below the button's last pixel") << QPoint(0, 1) << true << false;
    QTest::newRow("button's left column") << QPoint(0, 8) << false << false;
    QTest::newRow("beside the button") << QPoint(-30, 8) << false << false;
}

void TestCheckComboBin::deactivationTakesGuardFromCursor()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, fromLastPixel);
    QFETCH(bool, guard);
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // The button is 16 pixels wide and 2 shorter than the combo, as layoutFollowsFont also
    // expects.
    QCOMPARE(host.button->size(), QSize(16, host.combo->height() - 2));
    if (fromLastPixel)
        cursor += host.button->rect().bottomRight();
    QSignalSpy clicked(host.combo, &TCheckedComboBinary::OnClick);
    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());

    // What Qt does to an open popup when the application loses activation.
    QCursor::setPos(host.button->mapToGlobal(cursor));
    // The guard is decided from where the cursor is when the popup closes.
    host.dropDown->close();
    QVERIFY(!host.combo->isDroppedDown());
    QCOMPARE(host.combo->CloseClickGuard(), guard);

    host.clickButton();
    // With the guard set, the next click is taken up by the guard: the list stays shut, the guard
    // clears, and no OnClick is emitted.
    QCOMPARE(host.combo->isDroppedDown(), !guard);
    QVERIFY(!host.combo->CloseClickGuard());
    QCOMPARE(clicked.count(), guard ? 1 : 2);
}

void TestCheckComboBin::escapeClosesAndChecksPersist()
{
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.combo->OpenDropDown();
    QVERIFY(QTest::qWaitForWindowExposed(host.dropDown));
    // Keys go to the window and reach whatever has the focus in the open list.
    host.list->setCurrentRow(2);
    QTest::keyClick(host.window.windowHandle(), Qt::Key_Space);
    QCOMPARE(host.combo->GetBinaryText(), QStringLiteral("00000100"));

    // Escape is no loss of activation: a cursor resting on the button must not set the guard.
    QCursor::setPos(host.button->mapToGlobal(host.button->rect().center()));
    QTest::keyClick(host.window.windowHandle(), Qt::Key_Escape);
    QVERIFY(!host.combo->isDroppedDown());
    QVERIFY(!host.combo->CloseClickGuard());

    host.clickButton();
    QVERIFY(host.combo->isDroppedDown());
    QCOMPARE(host.list->item(2)->checkState(), Qt::Checked);
    // Checks made in the list survive closing and reopening it.
    QCOMPARE(host.combo->GetBinaryText(), QStringLiteral("00000100"));
}

void TestCheckComboBin::sortedReordersAndClears()
{
    TCheckedComboBinary combo;
    combo.setItems({"c", "a", "B"});
    combo.SetItemChecked(0, true);
    QSignalSpy changed(&combo, &TCheckedComboBinary::OnChange);

    // Sorting ignores case ("a", "B", "c"), reorders the list widget's rows too, and clears every
    // check.
    combo.setSorted(true);
    QCOMPARE(combo.Items(), (QStringList{"a", "B", "c"}));
    auto *list = combo.findChild<QListWidget *>("CheckList");
    QCOMPARE(list->item(2)->text(), QStringLiteral("c"));
    QCOMPARE(combo.GetBinaryText(), QStringLiteral("000"));

    combo.setSorted(false);
    // With sorting off, new items keep the given order; with it on, setItems sorts them.
    combo.setItems({"z", "y"});
    QCOMPARE(combo.Items(), (QStringList{"z", "y"}));
    combo.setSorted(true);
    combo.setItems({"z", "y"});
    QCOMPARE(combo.Items(), (QStringList{"y", "z"}));
    // Neither sorting nor setItems emits OnChange.
    QCOMPARE(changed.count(), 0);
}

void TestCheckComboBin::focusPaintsTextField()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *combo = new TCheckedComboBinary(&window);
    combo->move(0, 30);
    auto *text = combo->findChild<QLineEdit *>("TextField");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The other field takes the focus first, so the combo starts unfocused and shows the not-focus
    // colour.
    other->setFocus();

    combo->setNotFocusColor(Qt::yellow);
    QCOMPARE(text->palette().color(QPalette::Base), QColor(Qt::yellow));

    QList<QColor> seen;
    // Reads the colour while the signal is being handled. It is white when OnEnter fires and
    // yellow again by OnExit.
    const auto record = [&] { seen << text->palette().color(QPalette::Base); };
    connect(combo, &TCheckedComboBinary::OnEnter, this, record);
    connect(combo, &TCheckedComboBinary::OnExit, this, record);
    QSignalSpy entered(combo, &TCheckedComboBinary::OnEnter);
    QSignalSpy left(combo, &TCheckedComboBinary::OnExit);

    text->setFocus();
    QTRY_COMPARE(entered.count(), 1);
    other->setFocus();
    QTRY_COMPARE(left.count(), 1);
    QCOMPARE(seen, (QList<QColor>{Qt::white, Qt::yellow}));
}

void TestCheckComboBin::layoutFollowsFont()
{
    TCheckedComboBinary combo;
    QFont font = combo.font();
    font.setPixelSize(11);
    combo.setFont(font);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    const int height = QFontMetrics(font).height() + 8;
    QCOMPARE(combo.height(), height);
    QCOMPARE(combo.width(), 121);
    QCOMPARE(combo.findChild<QLineEdit *>("TextField")->geometry(), QRect(0, 0, 102, height));
    // The button is 16 wide and 2 pixels in from the right edge: 121 - 18 = 103, and at width 79
    // the same rule gives 79 - 18 = 61.
    QCOMPARE(combo.findChild<QToolButton *>("DropButton")->geometry(), QRect(103, 2, 16, height - 2));

    combo.setGeometry(0, 0, 79, 40);
    QCOMPARE(combo.height(), height);
    QCOMPARE(combo.findChild<QToolButton *>("DropButton")->x(), 61);

    font.setPixelSize(22);
    combo.setFont(font);
    // Changing the font redoes the height, and the button follows it.
    QCOMPARE(combo.height(), QFontMetrics(font).height() + 8);
    QCOMPARE(combo.findChild<QToolButton *>("DropButton")->height(), combo.height() - 2);
}

void TestCheckComboBin::dropButtonPicture()
{
    const char *const rows[16] = {
        "................", "................", "................", "................",
        "................", "...#########....", "...#########....", "....#######.....",
        ".....#####......", "......###.......", ".......#........", "................",
        "................", "................", "................", "................",
    };
    TCheckedComboBinary combo;
    auto *button = combo.findChild<QToolButton *>("DropButton");
    // The button never takes focus.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    const QImage picture = button->icon().pixmap(16, 16).toImage();
    QCOMPARE(picture.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // '#' cells must be opaque black and '.' cells fully transparent; comparing rgba
            // values makes alpha count too.
            const QColor expected = rows[y][x] == '#' ? QColor(Qt::black) : QColor(Qt::transparent);
            QCOMPARE(picture.pixelColor(x, y).rgba(), expected.rgba());
        }
    }
}
