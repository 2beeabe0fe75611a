/*
 * Converts between grid cell texts and chip values. Header and cell texts come from HexText, and
 * RamCellValue parses a cell back; RamValuesFromCells applies it to every entry before a write.
 */
#include "ram/RamTable.h"

QString RamColumnHeader(int column)
{
    return HexText(uint32_t(column - 1), 2);
}

QString RamRowHeader(int row)
{
    // Row 2 starts at entry 16 ("0010"); row 512 starts at 8176, shown as "1FF0".
    return HexText(uint32_t((row - 1) * RamColumns), 4);
}

QString ReadCellText(uint16_t value)
{
    return HexText(value, 3);
}

QStringList RamCellTexts(std::span<const int32_t, RamEntries> values)
{
    QStringList cells;
    cells.reserve(RamEntries);
    for (const int32_t value : values)
        cells << HexText(uint32_t(value), 3);
    return cells;
}

std::optional<uint32_t> RamCellValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    int significant = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        // A character above 127 is refused even when its lower case is found among the digits.
        if (digit < 0 || c.unicode() > 127)
            return std::nullopt;
        if (significant > 0 || digit != 0)
            ++significant;
        // Leading zeros are free: "000000001" is accepted, but nine significant digits are not.
        if (significant > 8)
            return std::nullopt;
        value = value * 16 + uint64_t(digit);
    }
    return uint32_t(value);
}

std::optional<RamValues> RamValuesFromCells(const QStringList &cells, int *badEntry)
{
    RamValues values{};
    for (int entry = 0; entry < RamEntries; ++entry) {
        const std::optional<uint32_t> value = RamCellValue(entry < cells.size() ? cells[entry] : QString());
        if (!value) {
            if (badEntry)
                *badEntry = entry;
            return std::nullopt;
        }
        // For example, a cell "12345" writes 0x2345.
        values[entry] = uint16_t(*value); // the chip takes the low 16 bits
    }
    return values;
}
