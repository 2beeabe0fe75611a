#include "ram/RamTable.h"

QString RamColumnHeader(int column)
{
    return HexText(uint32_t(column - 1), 2);
}

QString RamRowHeader(int row)
{
    return HexText(uint32_t((row - 1) * RamColumns), 4);
}

QString HexText(uint32_t value, int minDigits)
{
    return QStringLiteral("%1").arg(value, minDigits, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> RamCellValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    int significant = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0 || c.unicode() > 127)
            return std::nullopt;
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = value * 16 + uint64_t(digit);
    }
    return uint32_t(value);
}

std::optional<RamValues> RamValuesFromCells(const QStringList &cells)
{
    RamValues values{};
    for (int entry = 0; entry < RamEntries; ++entry) {
        const std::optional<uint32_t> value = RamCellValue(entry < cells.size() ? cells[entry] : QString());
        if (!value)
            return std::nullopt;
        values[entry] = uint16_t(*value); // the chip takes the low 16 bits
    }
    return values;
}
