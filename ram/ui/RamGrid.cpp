#include "ram/ui/RamGrid.h"

#include "ram/ui/RamCellDelegate.h"

RamGrid::RamGrid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new RamCellDelegate(this));
}

void RamGrid::commitOpenEditor()
{
    // The user edits the current cell, whether editing starts by key, click or double click.
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
