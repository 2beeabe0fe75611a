// RAM files read as their bytes arrive must give the cells that the whole file read at once gives,
// whatever the chunks; stopping at done() must lose nothing; every cell the file sets holds a
// number as upper-case hex of two to eight digits.
//
// Input: one header byte (bits 0..2: how many chunk sizes follow, less one; bit 3: start from an
// empty list rather than a filled grid; bit 4: stop feeding once the reader is done), the chunk
// sizes, one byte each (0: an empty chunk, then one byte), then the file.

#include "ram/RamFile.h"
#include "ram/RamFileReader.h"
#include "ram/RamTable.h"

#include <QByteArrayView>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isCellText(const QString &text)
{
    if (text.size() < 2 || text.size() > 8)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const size_t sizeCount = std::min<size_t>((header & 7) + 1, size - 1);
    const bool emptyStart = header & 8;
    const bool stopWhenDone = header & 16;
    std::vector<qsizetype> sizes(data + 1, data + 1 + sizeCount);
    if (sizes.empty())
        sizes.push_back(1);
    const QByteArrayView file(data + 1 + sizeCount, qsizetype(size - 1 - sizeCount));

    // A text no reading produces marks the cells the file leaves alone.
    const QStringList start = emptyStart ? QStringList() : QStringList(RamEntries, QStringLiteral("kept"));

    QStringList whole = start;
    ApplyRamFile(file.toByteArray(), whole);

    QStringList chunked = start;
    RamFileReader reader(chunked);
    qsizetype position = 0;
    for (size_t i = 0; position < file.size() && !(stopWhenDone && reader.done()); ++i) {
        const qsizetype wanted = sizes[i % sizes.size()];
        if (wanted == 0)
            reader.read(QByteArrayView());
        const qsizetype length = std::min(std::max<qsizetype>(wanted, 1), file.size() - position);
        reader.read(file.sliced(position, length));
        position += length;
    }
    reader.finish();
    check(reader.done());

    check(chunked == whole);
    check(whole.size() == RamEntries);
    const QString untouched = emptyStart ? QString() : QStringLiteral("kept");
    for (int entry = 0; entry < RamEntries; ++entry) {
        const QString &cell = whole[entry];
        // Every row has at least one piece, so its first cell is always set.
        if (CellOfEntry(entry).column == 1)
            check(isCellText(cell));
        else
            check(cell == untouched || isCellText(cell));
    }
    return 0;
}
