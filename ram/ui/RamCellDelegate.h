// How a RAM grid cell is drawn: its text with narrow margins, so that every three-digit value
// shows whole in a 30-pixel column. A longer text is cut short with "…" and shows whole in a
// tool tip.
#pragma once

#include <QStyledItemDelegate>

class RamCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a cell's text goes within the cell's rectangle.
    static QRect textArea(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The cell's text as it is drawn: whole, or cut short with "…" where it does not fit the text
    // area. The tool tip shows exactly when this differs from the text.
    static QString shownText(const QStyleOptionViewItem &item);
};
