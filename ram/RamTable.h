// The sine-wave RAM table as the RAM page shows it: 8192 entries of 12 bits in a grid of 512
// rows by 16 columns, held as cell texts. Row 0 and column 0 of the grid are headers; entry k is
// in column (k mod 16) + 1, row (k div 16) + 1.
#pragma once

#include "text/Eval836Utils.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr int RamEntries = 8192;
inline constexpr int RamColumns = 16;
inline constexpr int RamRows = RamEntries / RamColumns;

struct RamCell {
    int column; // 1..16
    int row;    // 1..512
};

constexpr RamCell CellOfEntry(int entry)
{
    return {entry % RamColumns + 1, entry / RamColumns + 1};
}

constexpr int EntryOfCell(int column, int row)
{
    return (row - 1) * RamColumns + (column - 1);
}

// "00".."0F" over the columns, "0000".."1FF0" beside the rows.
QString RamColumnHeader(int column);
QString RamRowHeader(int row);

// The cell text of an entry read from the chip: three hex digits.
QString ReadCellText(uint16_t value);

// The cell texts of a computed table, entry by entry: three hex digits at least (a negative
// value shows its 32-bit two's complement, which no write takes).
QStringList RamCellTexts(std::span<const int32_t, RamEntries> values);

// A cell the chip can take: hex digits only, no prefix, sign or blank, fitting in 32 bits.
// Its value, or none.
std::optional<uint32_t> RamCellValue(const QString &text);

// The 16-bit values to write, entry by entry; none when any cell is not a valid hex number,
// and then badEntry, when given, is the first such entry.
using RamValues = std::array<uint16_t, RamEntries>;
std::optional<RamValues> RamValuesFromCells(const QStringList &cells, int *badEntry = nullptr);
