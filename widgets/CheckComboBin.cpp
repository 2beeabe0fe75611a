#include "widgets/CheckComboBin.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <iterator>

namespace {

constexpr int DropButtonWidth = 16;
constexpr int PictureSize = 16;
constexpr int MinDropDownLines = 2;
constexpr int MaxDropDownLines = 10;
// Room beside the longest caption for the check box and the list's margins.
constexpr int CheckBoxAllowance = 25;
// The flat list leaves these pixels of window colour below its last row.
constexpr int DropDownSlack = 4;
// The drop-down does not reach into this band at the bottom of the screen.
constexpr int ScreenBottomMargin = 20;
// A single-line edit box is as high as its font's line plus eight one-pixel border rows.
constexpr int BorderHeight = 1;
constexpr int EditBorderRows = 8;

// A black triangle pointing down on a transparent ground: two rows 9 pixels wide, then 7, 5, 3 and 1,
// centred in the square.
QPixmap dropArrowPicture()
{
    constexpr int rowWidths[] = {9, 9, 7, 5, 3, 1};
    QImage image(PictureSize, PictureSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int y = (PictureSize - int(std::size(rowWidths))) / 2;
    for (const int width : rowWidths) {
        const int left = (PictureSize - width) / 2;
        for (int x = left; x < left + width; ++x)
            image.setPixelColor(x, y, Qt::black);
        ++y;
    }
    return QPixmap::fromImage(image);
}

int longestCaption(const QStringList &captions)
{
    int longest = 0;
    for (int i = 1; i < captions.size(); ++i) {
        if (captions[i].size() > captions[longest].size())
            longest = i;
    }
    return longest;
}

// Below the combo; when the list would reach into the band at the bottom of the screen, above it
// instead, its bottom edge on the combo's top edge.
QPoint dropDownTopLeft(QPoint belowCombo, int comboHeight, int dropDownHeight, int screenBottom)
{
    if (screenBottom - ScreenBottomMargin < belowCombo.y() + dropDownHeight)
        return {belowCombo.x(), belowCombo.y() - dropDownHeight - comboHeight};
    return belowCombo;
}

// The outermost left column and top row of a widget do not count as inside it.
bool strictlyInside(QPoint point, QSize size)
{
    return 0 < point.x() && point.x() < size.width() && 0 < point.y() && point.y() < size.height();
}

} // namespace

TCheckedComboBinary::TCheckedComboBinary(QWidget *parent)
    : QFrame(parent)
    , m_capSelectAll(QStringLiteral("&Select All"))
    , m_capDeSelectAll(QStringLiteral("&DeSelect All"))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("TextField"));
    m_text->setReadOnly(true);
    paintTextField(Qt::white);
    m_text->installEventFilter(this);
    setFocusProxy(m_text);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("DropButton"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setIcon(dropArrowPicture());
    m_button->setIconSize(QSize(PictureSize, PictureSize));
    connect(m_button, &QToolButton::clicked, this, &TCheckedComboBinary::OpenDropDown);

    m_dropDown = new QWidget(this, Qt::Popup);
    m_dropDown->setObjectName(QStringLiteral("DropDown"));
    m_dropDown->installEventFilter(this);

    m_list = new QListWidget(m_dropDown);
    m_list->setObjectName(QStringLiteral("CheckList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // No horizontal scroll bar: a caption wider than the list is cut off rather than shortened with an
    // ellipsis, and a column holds as many rows as the list is high.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemChanged, this, &TCheckedComboBinary::checkToggled);

    m_menu = new QMenu(m_list);
    m_menu->setObjectName(QStringLiteral("ListMenu"));
    m_selectAll = m_menu->addAction(m_capSelectAll);
    m_selectAll->setObjectName(QStringLiteral("SelectAll"));
    m_deselectAll = m_menu->addAction(m_capDeSelectAll);
    m_deselectAll->setObjectName(QStringLiteral("DeSelectAll"));
    connect(m_selectAll, &QAction::triggered, this, [this] { setAllChecked(true); });
    connect(m_deselectAll, &QAction::triggered, this, [this] { setAllChecked(false); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](QPoint at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });

    resize(121, 24);
    layoutParts();
}

void TCheckedComboBinary::setItems(const QStringList &items)
{
    m_items = items;
    if (m_sorted) {
        std::stable_sort(m_items.begin(), m_items.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    itemsChanged();
}

void TCheckedComboBinary::setSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (m_sorted)
        setItems(m_items);
}

void TCheckedComboBinary::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrangeColumns();
}

void TCheckedComboBinary::setDropDownLines(int lines)
{
    if (lines >= MinDropDownLines && lines <= MaxDropDownLines)
        m_dropDownLines = lines;
}

void TCheckedComboBinary::setNotFocusColor(const QColor &color)
{
    if (color == m_notFocusColor)
        return;
    m_notFocusColor = color;
    paintTextField(color);
}

QString TCheckedComboBinary::GetBinaryText() const
{
    return m_text->text();
}

void TCheckedComboBinary::SetItemChecked(int Index, bool Checked)
{
    if (Index < 0 || Index >= m_list->count())
        return;
    setCheckQuietly(Index, Checked);
    UpdateBinaryText();
    emit OnChange(this);
}

bool TCheckedComboBinary::ItemChecked(int Index) const
{
    const QListWidgetItem *item = m_list->item(Index);
    return item && item->checkState() == Qt::Checked;
}

bool TCheckedComboBinary::isDroppedDown() const
{
    return m_dropDown->isVisible();
}

void TCheckedComboBinary::OpenDropDown()
{
    if (m_closeClickGuard) {
        m_closeClickGuard = false;
        return;
    }
    emit OnClick(this);

    if (m_columns > 1)
        m_dropDownLines = int(m_items.size()) / m_columns + 1;
    m_dropDownLines = std::clamp(m_dropDownLines, MinDropDownLines, MaxDropDownLines);

    m_selectAll->setText(m_capSelectAll);
    m_deselectAll->setText(m_capDeSelectAll);

    // A window does not inherit its parent's font.
    m_dropDown->setFont(font());
    const int captionWidth = QFontMetrics(font()).horizontalAdvance(m_items.value(m_longestItemIndex));
    const QSize size(captionWidth + CheckBoxAllowance, itemHeight() * m_dropDownLines + DropDownSlack);
    const QRect screenArea = screen()->geometry();
    const QPoint topLeft = dropDownTopLeft(mapToGlobal(QPoint(0, height())), height(), size.height(),
                                           screenArea.y() + screenArea.height());
    m_dropDown->setGeometry(QRect(topLeft, size));
    m_list->setGeometry(QRect(QPoint(0, 0), size));
    arrangeColumns();

    m_list->setFocus();
    m_dropDown->show();
}

bool TCheckedComboBinary::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_text) {
        if (type == QEvent::FocusIn) {
            paintTextField(Qt::white);
            emit OnEnter(this);
        } else if (type == QEvent::FocusOut) {
            paintTextField(m_notFocusColor);
            emit OnExit(this);
        }
    } else if (watched == m_list && type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Hidden, not closed: Escape is no loss of activation and leaves the guard as it is.
            m_dropDown->hide();
            return true;
        }
    } else if (watched == m_dropDown) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            const auto *press = static_cast<QMouseEvent *>(event);
            if (!m_dropDown->rect().contains(press->position().toPoint())) {
                closeByPress(press->globalPosition().toPoint());
                return true;
            }
        } else if (type == QEvent::Close) {
            // Closed for any other reason, e.g. the application lost activation.
            takeGuardFromCursor(QCursor::pos());
        }
    } else if (m_list && watched == m_list->viewport() && type == QEvent::MouseButtonPress) {
        // A press on an item's check box is taken by the check box alone and would leave the
        // current item where it was, so that Space then toggles another item: the item pressed
        // becomes the current one first.
        if (QListWidgetItem *item = m_list->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
            m_list->setCurrentItem(item);
    }
    return QFrame::eventFilter(watched, event);
}

void TCheckedComboBinary::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutParts();
}

void TCheckedComboBinary::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layoutParts();
        update();
    }
}

void TCheckedComboBinary::itemsChanged()
{
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const QString &caption : std::as_const(m_items)) {
            auto *item = new QListWidgetItem(caption, m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    m_longestItemIndex = longestCaption(m_items);
    UpdateBinaryText();
}

void TCheckedComboBinary::UpdateBinaryText()
{
    QString text;
    text.reserve(m_list->count());
    for (int i = m_list->count() - 1; i >= 0; --i)
        text += ItemChecked(i) ? QLatin1Char('1') : QLatin1Char('0');
    m_text->setText(text);
}

void TCheckedComboBinary::checkToggled()
{
    UpdateBinaryText();
    emit OnChange(this);
}

void TCheckedComboBinary::setAllChecked(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        setCheckQuietly(i, checked);
    UpdateBinaryText();
    emit OnChange(this);
}

// Checks set by the program are not the user's toggles, which the list reports as item changes.
void TCheckedComboBinary::setCheckQuietly(int index, bool checked)
{
    const QSignalBlocker quiet(m_list);
    m_list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckedComboBinary::layoutParts()
{
    setFixedHeight(QFontMetrics(font()).height() + EditBorderRows * BorderHeight);
    const int textWidth = width() - DropButtonWidth - 3;
    m_text->setGeometry(0, 0, textWidth, height());
    m_button->setGeometry(textWidth + 1, 2, DropButtonWidth, height() - 2);
}

// With columns the items run top to bottom and wrap to the right, each column an equal share of the
// list's width.
void TCheckedComboBinary::arrangeColumns()
{
    const bool columns = m_columns > 0;
    m_list->setWrapping(columns);
    m_list->setGridSize(columns ? QSize(m_list->width() / m_columns, itemHeight()) : QSize());
}

int TCheckedComboBinary::itemHeight() const
{
    return m_list->count() > 0 ? m_list->sizeHintForRow(0) : m_list->fontMetrics().height();
}

// The text field keeps its own colour rather than the parent's.
void TCheckedComboBinary::paintTextField(const QColor &color)
{
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, color);
    m_text->setPalette(palette);
}

void TCheckedComboBinary::takeGuardFromCursor(QPoint globalCursor)
{
    m_closeClickGuard = strictlyInside(m_button->mapFromGlobal(globalCursor), m_button->size());
}

// A press outside the open list closes it. Qt hands such a press on to the widget under it only where
// the popup could grab the mouse (not offscreen, not on every platform), so a press on the drop button
// is not left to Qt: it is that button's press, and the guard makes it close the list and nothing more.
void TCheckedComboBinary::closeByPress(QPoint globalPress)
{
    takeGuardFromCursor(globalPress);
    m_dropDown->setAttribute(Qt::WA_NoMouseReplay, m_closeClickGuard);
    m_dropDown->hide();
    if (m_closeClickGuard)
        OpenDropDown();
}
