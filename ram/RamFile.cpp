#include "ram/RamFile.h"

#include "ram/RamTable.h"

#include <limits>

QByteArray FormatRamFile(const QStringList &cells)
{
    QByteArray file;
    file.reserve(RamRows * (RamColumns * 7 + 2));
    for (int row = 1; row <= RamRows; ++row) {
        for (int column = 1; column <= RamColumns; ++column) {
            const int entry = EntryOfCell(column, row);
            file += "0x";
            file += (entry < cells.size() ? cells[entry] : QString()).toLatin1();
            file += ", ";
        }
        file += "\r\n";
    }
    return file;
}

std::optional<int32_t> RamFileNumber(const QByteArray &piece)
{
    qsizetype i = 0;
    while (i < piece.size() && piece[i] == ' ')
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';

    int base = 10;
    if (i < piece.size() && (piece[i] == '$' || piece[i] == 'x' || piece[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < piece.size() && piece[i] == '0' && (piece[i + 1] == 'x' || piece[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == piece.size())
        return std::nullopt; // nothing, or a bare prefix

    uint64_t value = 0;
    int significant = 0;
    for (; i < piece.size(); ++i) {
        const char c = piece[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        if (significant > 0 || digit != 0)
            ++significant;
        value = value * uint64_t(base) + uint64_t(digit);
        if ((base == 16 && significant > 8) || (base == 10 && value > uint64_t(1) << 31))
            return std::nullopt;
    }
    if (base == 16) // up to 32 bits, read as two's complement
        return int32_t(uint32_t(negative ? 0u - uint32_t(value) : uint32_t(value)));
    if (!negative && value > uint64_t(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(negative ? -int64_t(value) : int64_t(value));
}

namespace {

// The file's lines: LF or CR LF ends a line, a CR without LF is dropped, Ctrl-Z ends the file.
QList<QByteArray> fileLines(const QByteArray &file)
{
    QList<QByteArray> lines;
    QByteArray line;
    bool open = false;
    for (qsizetype i = 0; i < file.size(); ++i) {
        const char c = file[i];
        if (c == 26)
            break;
        if (c == '\n') {
            lines << line;
            line.clear();
            open = false;
            continue;
        }
        open = true;
        if (c != '\r')
            line += c;
    }
    if (open)
        lines << line;
    return lines;
}

} // namespace

void ApplyRamFile(const QByteArray &file, QStringList &cells)
{
    while (cells.size() < RamEntries)
        cells << QString();
    const QList<QByteArray> lines = fileLines(file);
    for (int row = 1; row <= RamRows; ++row) {
        const QByteArray line = row <= lines.size() ? lines[row - 1] : QByteArray();
        const QList<QByteArray> pieces = line.split(',');
        for (int column = 1; column <= RamColumns && column <= pieces.size(); ++column) {
            const std::optional<int32_t> value = RamFileNumber(pieces[column - 1]);
            cells[EntryOfCell(column, row)] = value ? HexText(uint32_t(*value), 2) : QStringLiteral("00");
        }
    }
}
