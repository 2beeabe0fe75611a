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
};
