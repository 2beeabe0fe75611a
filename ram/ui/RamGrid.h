// The RAM page's grid: a table of cell texts drawn by RamCellDelegate, and the one place that
// takes a cell's open editor into the table before the table is used.
#pragma once

#include <QTableWidget>

class RamGrid : public QTableWidget {
    Q_OBJECT
public:
    RamGrid(int rows, int columns, QWidget *parent = nullptr);

    // What is typed into a cell still being edited becomes its text, and the editor closes.
    void commitOpenEditor();
};
