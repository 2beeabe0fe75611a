/*
 * Checks RamFileReader and LoadRamFile. The reader is given a file in chunks through read(), then
 * finish(), and writes the parsed pieces into the cell list it was constructed with. The central
 * check compares chunked reading with readAtOnce, a whole-file version of the same rules. It does
 * this over a mixed file, every two-way split of it and seeded random files. Other tests cover
 * million-byte pieces and lines, files running past row 512, counting of unreadable pieces, and
 * progress and cancelling while loading from disk.
 */
#include "Tests.h"

#include "ram/RamFile.h"
#include "ram/RamFileIo.h"
#include "ram/RamFileReader.h"
#include "ram/RamTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

QStringList oldCells()
{
    return QStringList(RamEntries, QStringLiteral("old"));
}

// Chunk sizes cycle through chunkSizes and the last one is cut to what remains; a 10-byte file
// with sizes {4, 1} is read as 4, 1, 4, 1. finish() is called after the last chunk.
QStringList readInChunks(const QByteArray &file, const QList<qsizetype> &chunkSizes)
{
    QStringList cells = oldCells();
    RamFileReader reader(cells);
    qsizetype position = 0;
    for (qsizetype i = 0; position < file.size(); ++i) {
        const qsizetype size = qMin(chunkSizes[i % chunkSizes.size()], file.size() - position);
        reader.read(QByteArrayView(file).sliced(position, size));
        position += size;
    }
    reader.finish();
    return cells;
}

// The reading rules applied to the whole file at once, the obvious way: cut it into lines, then
// each line at its commas. A reference for the reader, which holds neither.
QStringList readAtOnce(const QByteArray &file)
{
    QList<QByteArray> lines;
    QByteArray line;
    // Set by any byte after the last LF, CR included: a file ending in a lone CR still yields a
    // last empty line, one ending in LF does not.
    bool open = false;
    for (const char c : file) {
        if (c == 26)
            break;
        if (c == '\n') {
            lines << line;
            line.clear();
            open = false;
            continue;
        }
        open = true;
        // A CR is dropped wherever it stands, so "1,2\r3" gives the pieces 1 and 23.
        if (c != '\r')
            line += c;
    }
    if (open)
        lines << line;
    QStringList cells = oldCells();
    for (int row = 1; row <= RamRows; ++row) {
        // Rows past the last line read as an empty line, whose single empty piece sets column 1 to
        // "00" and leaves the rest as "old".
        const QList<QByteArray> pieces = (row <= lines.size() ? lines[row - 1] : QByteArray()).split(',');
        for (int column = 1; column <= RamColumns && column <= pieces.size(); ++column) {
            const std::optional<int32_t> value = RamFileNumber(pieces[column - 1]);
            // Unreadable pieces become "00"; readable ones become hex of at least two digits, with
            // negatives as their 32-bit two's complement.
            cells[EntryOfCell(column, row)] = value ? HexText(uint32_t(*value), 2) : QStringLiteral("00");
        }
    }
    return cells;
}

// A file of every kind of line and piece the reader knows.
QByteArray mixedFile()
{
    QByteArray file;
    for (int column = 0; column < 16; ++column)
        file += "0x" + QByteArray::number(column * 257, 16).toUpper() + ", ";
    // Row 2 has 15 pieces, mixing every kind the number rules accept or refuse, so its column 16
    // keeps "old".
    file += "\r\n   0x1FF,-5,+12,$a,X10,0x,  ,%101,1.5,0x1FF ,2147483648,-2147483648,0xFFFFFFFF,0x100000000,"
            "007\n";
    // Next come a line with a lone CR inside, an empty line, a line of CR alone, and a line of
    // signs, prefixes and long leading zeros.
    file += "1,2\r3,4\r\n\n\r\n0,-0,0x0,x,-x5,$-1,--1,+ 1,0X7f,000000000000012,-0000000000002147483648\n";
    for (int i = 1; i <= 20; ++i)
        file += QByteArray::number(i) + ",";
    // The file ends in a line with no LF after it, which must still be read.
    file += "\r\r\n9,8,7";
    return file;
}

} // namespace

void TestRamFileReader::chunkBoundariesDoNotMatter()
{
    const QByteArray file = mixedFile();
    const QStringList whole = readAtOnce(file);
    // One chunk, then single bytes, then every two-way split, so each byte position is once a
    // chunk boundary.
    QCOMPARE(readInChunks(file, {file.size()}), whole);
    QCOMPARE(readInChunks(file, {1}), whole);
    for (qsizetype split = 1; split < file.size(); ++split)
        QCOMPARE(readInChunks(file, {split, file.size()}), whole);

    // Random files of the bytes that matter, read in random chunks.
    QRandomGenerator random(836);
    // Commas and LF appear more than once so they are drawn more often, giving many short pieces
    // and lines.
    const QByteArray alphabet("0123456789aFxX$+- ,,,\r\n\n\x1A%.");
    for (int round = 0; round < 300; ++round) {
        QByteArray randomFile;
        // Lengths run 1 to 2999 and chunk sizes 1 to 63, as bounded() excludes its upper limit;
        // the fixed seed draws the same files on each run.
        const int length = random.bounded(1, 3000);
        for (int i = 0; i < length; ++i)
            randomFile += alphabet[random.bounded(int(alphabet.size()))];
        QList<qsizetype> chunks;
        for (int i = 0; i < 7; ++i)
            chunks << random.bounded(1, 64);
        QCOMPARE(readInChunks(randomFile, chunks), readAtOnce(randomFile));
    }
}

void TestRamFileReader::longPieces_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QString>("cell");
    const QByteArray million(1'000'000, '0');
    const QByteArray blanks(1'000'000, ' ');
    // Chunks of 4096, 1 and 65536 bytes spread each long piece over many chunks; leading zeros do
    // not count toward the digit limit.
    QTest::newRow("leading zeros, hex") << "0x" + million + "1F" << "1F";
    QTest::newRow("leading zeros, decimal") << million + "2147483647" << "7FFFFFFF";
    // Minus eight significant F's is -0xFFFFFFFF, which is 1 in 32 bits, hence "01".
    QTest::newRow("leading zeros, eight significant hex digits") << "-$" + million + "FFFFFFFF" << "01";
    QTest::newRow("leading zeros, nine significant hex digits") << "X" + million + "123456789" << "00";
    QTest::newRow("leading blanks") << blanks + "-5" << "FFFFFFFB";
    QTest::newRow("zeros only") << million << "00";
    QTest::newRow("long invalid") << "%" + million << "00";
}

void TestRamFileReader::longPieces()
{
    QFETCH(QByteArray, piece);
    QFETCH(QString, cell);
    const QStringList cells = readInChunks(piece + ",2\r\n3", {4096, 1, 65536});
    QCOMPARE(cells[EntryOfCell(1, 1)], cell);
    QCOMPARE(cells[EntryOfCell(2, 1)], QStringLiteral("02"));
    QCOMPARE(cells[EntryOfCell(1, 2)], QStringLiteral("03"));
}

void TestRamFileReader::longLineSkipsPiecesPastSixteen()
{
    // A million pieces on one line: the first 16 are taken, the rest are passed over.
    const QStringList cells = readInChunks(QByteArray("7,").repeated(1'000'000) + "\n5", {65536});
    QCOMPARE(cells.mid(EntryOfCell(1, 1), RamColumns), QStringList(RamColumns, QStringLiteral("07")));
    QCOMPARE(cells.mid(EntryOfCell(1, 2), 2), (QStringList{"05", "old"}));
}

void TestRamFileReader::readingEndsAfterLastRow()
{
    QStringList cells = oldCells();
    RamFileReader reader(cells);
    for (int line = 1; line <= RamRows; ++line) {
        QVERIFY(!reader.done());
        // Line n is the single decimal piece n, so row 512 reads 0x200.
        reader.read(QByteArray::number(line) + "\n");
    }
    // Everything the grid takes has been read: the rest of a long file need not be.
    QVERIFY(reader.done());
    reader.read("1,1,1\n");
    reader.finish();
    QCOMPARE(cells[EntryOfCell(1, 1)], QStringLiteral("01"));
    QCOMPARE(cells[EntryOfCell(1, 512)], QStringLiteral("200"));
    QCOMPARE(cells[EntryOfCell(2, 512)], QStringLiteral("old"));

    // A file of 100,000 lines reads the same.
    QByteArray longFile;
    for (int line = 1; line <= 100'000; ++line)
        longFile += QByteArray::number(line) + ",-" + QByteArray::number(line) + "\r\n";
    const QStringList fromLong = readInChunks(longFile, {65536});
    // Row 512's second piece, -512, reads as FFFFFE00; the 99,488 lines after it change nothing.
    QCOMPARE(fromLong[EntryOfCell(2, 512)], QStringLiteral("FFFFFE00"));
    QCOMPARE(fromLong, readAtOnce(longFile));

    // In the last row, the 17th piece already ends the reading.
    QStringList last = oldCells();
    RamFileReader lastRow(last);
    // After 511 empty lines, the last line's 16th piece is closed by a comma and has no line end.
    lastRow.read(QByteArray("\n").repeated(RamRows - 1) + QByteArray("1,").repeated(16));
    QVERIFY(lastRow.done());
}

void TestRamFileReader::unreadablePiecesAreCounted_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("warning");
    // Each piece reads " 0x1", whose leading blank is allowed; the blank after the last comma is a
    // 17th piece and is not read.
    const QByteArray line = QByteArray("0x1, ").repeated(RamColumns) + "\r\n";
    QByteArray badLine = line;
    badLine.replace(15, 3, "0xG"); // item 4
    QTest::newRow("every piece a number") << line.repeated(RamRows) << 0 << QString();
    QTest::newRow("one")
        << line.repeated(11) + badLine + line.repeated(RamRows - 12) << 1
        << QStringLiteral("1 item of the file was empty or not a number and was set to 00: line 12, item 4.");
    // Neither a piece past the 16th nor a line past the 512th is read.
    QTest::newRow("several")
        << line.chopped(2) + "zz\r\n" + line + "1,,x,4\r\n" + line.repeated(RamRows - 4) + "%,1\r\nzz\r\n"
        << 3
        << QStringLiteral("3 items of the file were empty or not numbers and were set to 00; "
                          "the first is line 3, item 2.");
    // Rows after the end read as empty lines, each an empty first item.
    QTest::newRow("short file") << line.repeated(10) << RamRows - 10
                                << QStringLiteral("502 items of the file were empty or not numbers and were "
                                                  "set to 00; the first is line 11, item 1.");
}

void TestRamFileReader::unreadablePiecesAreCounted()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.836"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    QStringList cells;
    const RamFileLoad load = LoadRamFile(path, cells, RamLoadProgress());
    QCOMPARE(load.end, RamFileLoad::End::Complete);
    QCOMPARE(load.unreadableCount, count);
    // Valid pieces read as "01", so each "00" cell is one counted unreadable piece, and the two
    // numbers must agree.
    QCOMPARE(int(cells.count(QStringLiteral("00"))), count);
    QCOMPARE(UnreadablePiecesText(load), warning);
}

void TestRamFileReader::loadReportsProgressAndCanBeCancelled()
{
    // One long line, read to its end: more chunks than one.
    const QByteArray file = QByteArray("7,").repeated(100'000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.836"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();

    QList<qint64> seen;
    QStringList cells(RamEntries, QStringLiteral("old"));
    // The callback gets the bytes read so far and the file size; returning true lets the load go
    // on.
    const RamFileLoad whole = LoadRamFile(path, cells, [&](qint64 bytesRead, qint64 fileSize) {
        seen << bytesRead;
        return fileSize == file.size();
    });
    QCOMPARE(whole.end, RamFileLoad::End::Complete);
    // The 200,000-byte file must be reported in more than two steps that never go back and that
    // end at its full size.
    QVERIFY(seen.size() > 2);
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.last(), file.size());
    QCOMPARE(cells[EntryOfCell(1, 2)], QStringLiteral("00")); // the rows after the line read

    // Cancelled after the first chunk: the rest is not read, the rows after the line stay as
    // they were.
    seen.clear();
    QStringList partial(RamEntries, QStringLiteral("old"));
    const RamFileLoad cancelled = LoadRamFile(path, partial, [&seen](qint64 bytesRead, qint64) {
        seen << bytesRead;
        return false;
    });
    QCOMPARE(cancelled.end, RamFileLoad::End::Cancelled);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen.first() < file.size());
    QCOMPARE(partial[EntryOfCell(1, 2)], QStringLiteral("old"));
}
