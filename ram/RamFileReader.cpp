/*
 * read scans each chunk for the next separator and hands the bytes before it to the piece. A
 * comma, LF or Ctrl-Z then calls endPiece, endLine or finish, which write the finished piece's
 * cell and advance the column and row. The position carries over from chunk to chunk. done turns
 * true once all 512 rows are in, so callers stop reading.
 */
#include "ram/RamFileReader.h"

#include "ram/RamTable.h"

#include <algorithm>

namespace {

constexpr char LineFeed = '\n';
constexpr char EndOfFile = 26; // Ctrl-Z

} // namespace

RamFileReader::RamFileReader(QStringList &cells)
    : m_cells(cells)
{
    // Padding to the full table lets endPiece assign by entry without going past the list.
    while (m_cells.size() < RamEntries)
        m_cells << QString();
}

bool RamFileReader::done() const
{
    // The last row counts as finished as soon as its 16th piece is in, even before its line end
    // arrives.
    return m_row > RamRows || (m_row == RamRows && m_column > RamColumns);
}

void RamFileReader::read(QByteArrayView chunk)
{
    const char *p = chunk.data();
    const char *const end = p + chunk.size();
    while (p != end && !done()) {
        if (m_column > RamColumns) {
            // The rest of a line past its 16th piece changes nothing.
            p = std::find_if(p, end, [](char c) { return c == LineFeed || c == EndOfFile; });
        } else {
            const char *const stop = std::find_if(p, end, [](char c) {
                return c == ',' || c == LineFeed || c == '\r' || c == EndOfFile;
            });
            m_piece.add(QByteArrayView(p, stop - p));
            p = stop;
        }
        if (p == end)
            return;
        const char c = *p++;
        // finish calls endLine until the row passes RamRows, so done turns true and the loop
        // leaves the rest of the chunk unread.
        if (c == EndOfFile)
            finish();
        else if (c == LineFeed)
            endLine();
        else if (c == ',')
            endPiece();
        // a CR is dropped
    }
}

void RamFileReader::finish()
{
    while (m_row <= RamRows)
        endLine();
}

void RamFileReader::endPiece()
{
    // Pieces past the 16th of a line are dropped, but the line still counts.
    if (m_column > RamColumns)
        return;
    const std::optional<int32_t> value = m_piece.value();
    const int entry = EntryOfCell(m_column, m_row);
    m_cells[entry] = value ? HexText(uint32_t(*value), 2) : QStringLiteral("00");
    if (!value) {
        if (!m_firstUnreadable)
            m_firstUnreadable = entry;
        ++m_unreadableCount;
    }
    m_piece.clear();
    ++m_column;
}

void RamFileReader::endLine()
{
    // An empty line, or a row that finish fills, sets only column 1 to "00" and counts it as
    // unreadable.
    endPiece(); // the last piece of a line, an empty one included
    ++m_row;
    m_column = 1;
}
