// Reading a RAM file into the cell texts as its bytes arrive, in chunks of any size, holding
// neither a line nor a piece: memory stays the same whatever the file.
//
// LF or CR LF ends a line, a CR without LF is dropped, Ctrl-Z ends the file. Row by row, each
// piece up to the next comma sets its cell to the number as hex with at least two digits, or
// "00" when it is not a number; at most 16 pieces and at least one per row. Rows past the end of
// the file read as empty lines; lines after row 512 are never looked at.
#pragma once

#include "ram/RamFilePiece.h"

#include <QByteArrayView>
#include <QStringList>
#include <optional>

class RamFileReader {
public:
    // cells: the texts in entry order, filled up to the table's size; they change as rows are read.
    explicit RamFileReader(QStringList &cells);

    void read(QByteArrayView chunk);
    // The end of the file: its last line ends, and the rows after it read as empty lines.
    void finish();
    // Nothing further in the file can change a cell.
    bool done() const;
    // The entry of the first piece read that was not a number (and so set "00"), if any, and
    // how many such pieces there were.
    std::optional<int> firstUnreadable() const { return m_firstUnreadable; }
    int unreadableCount() const { return m_unreadableCount; }

private:
    void endPiece();
    void endLine();

    QStringList &m_cells;
    RamFilePiece m_piece;
    int m_row = 1;
    int m_column = 1;
    std::optional<int> m_firstUnreadable;
    int m_unreadableCount = 0;
};
