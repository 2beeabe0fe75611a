#include "ram/ui/RamCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The margins of the kit's string grid; the style's own are wider and cut "DDD" short.
constexpr int LeftMargin = 2;
constexpr int RightMargin = 1;

} // namespace

QRect RamCellDelegate::textArea(const QRect &cell)
{
    return cell.adjusted(LeftMargin, 0, -RightMargin, 0);
}

QString RamCellDelegate::shownText(const QStyleOptionViewItem &item)
{
    // Only a text longer than the cell takes, never a three-digit one, is cut short with "…".
    return QFontMetrics(item.font).elidedText(item.text, item.textElideMode, textArea(item.rect).width());
}

void RamCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString shown = shownText(item);
    item.text.clear();
    const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    // The style draws background, selection and focus; the text comes on top, with margins
    // narrower than the style's.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const bool enabled = item.state & QStyle::State_Enabled;
    item.palette.setCurrentColorGroup(!enabled                               ? QPalette::Disabled
                                      : item.state & QStyle::State_Active ? QPalette::Active
                                                                            : QPalette::Inactive);
    const QRect area = textArea(item.rect);
    painter->save();
    painter->setFont(item.font);
    const QPalette::ColorRole role =
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    style->drawItemText(painter, area, int(item.displayAlignment) | Qt::TextSingleLine, item.palette, enabled,
                        shown, role);
    painter->restore();
}

bool RamCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        // Decided on the text as paint() cuts it, from the same font, rectangle and elide mode: a
        // width compared apart from the cutting can round the other way at the cell's edge.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (shownText(item) != item.text) {
            // Hidden when the mouse leaves the cell (the rectangle is in the viewport's coordinates).
            QToolTip::showText(event->globalPos(), item.text, view->viewport(), item.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
