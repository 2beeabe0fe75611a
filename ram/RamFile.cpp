/*
 * Thin entry points over the RAM file format. Writing lays the cells out row by row, while reading
 * hands the bytes to RamFilePiece or RamFileReader.
 */
#include "ram/RamFile.h"

#include "ram/RamFilePiece.h"
#include "ram/RamFileReader.h"
#include "ram/RamTable.h"

QByteArray FormatRamFile(const QStringList &cells)
{
    QByteArray file;
    // Seven bytes per item fit "0x", a three-digit text and ", ", plus CR LF for each row.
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
    RamFilePiece number;
    number.add(piece);
    return number.value();
}

void ApplyRamFile(const QByteArray &file, QStringList &cells)
{
    RamFileReader reader(cells);
    reader.read(file);
    reader.finish();
}
