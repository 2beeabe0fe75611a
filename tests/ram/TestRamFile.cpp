/*
 * Checks the text form of the RAM table. FormatRamFile writes the cell strings as 512 lines of 16
 * "0x" pieces, and ApplyRamFile parses such bytes back into cells as hex of at least two digits.
 * Most tests fill the cells with "old" first, so a cell the file never reached stays visible.
 */
#include "Tests.h"

#include "ram/RamFile.h"
#include "ram/RamTable.h"

#include <QTest>

namespace {

// Builds one cell per entry, in entry order, so a table's contents can be written as a formula of
// the entry number.
QStringList table(const std::function<QString(int)> &cell)
{
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << cell(entry);
    return cells;
}

QStringList rowOf(const QStringList &cells, int row)
{
    return cells.mid(EntryOfCell(1, row), RamColumns);
}

} // namespace

void TestRamFile::savedFormat()
{
    const QByteArray file = FormatRamFile(table([](int entry) { return HexText(uint32_t(entry % 16), 3); }));
    // Each line is 16 pieces of seven bytes ("0x00F, ") plus CR LF: 16 * 7 + 2 = 114 bytes, times
    // 512 lines.
    QCOMPARE(file.size(), 512 * 114);
    const QByteArray firstLine = file.left(114);
    QVERIFY(firstLine.startsWith("0x000, 0x001, 0x002, "));
    QVERIFY(firstLine.endsWith("0x00F, \r\n"));
    QVERIFY(file.endsWith("0x00F, \r\n"));
    QCOMPARE(file.count("\r\n"), 512);
}

void TestRamFile::roundTripUsesTwoDigitMinimum()
{
    const QStringList written = table([](int entry) { return HexText(uint32_t((entry * 7) % 4096), 3); });
    QStringList read(RamEntries, QStringLiteral("old"));
    // The cells were written with three digits and come back with a two-digit minimum: 0x007
    // returns as "07", while 0xFFF stays "FFF".
    ApplyRamFile(FormatRamFile(written), read);
    for (int entry = 0; entry < RamEntries; ++entry)
        QCOMPARE(read[entry], HexText(uint32_t((entry * 7) % 4096), 2));

    QStringList samples(RamEntries);
    samples[0] = QStringLiteral("0A0");
    samples[1] = QStringLiteral("005");
    samples[2] = QStringLiteral("1FF");
    ApplyRamFile(FormatRamFile(samples), samples);
    QCOMPARE(samples.mid(0, 3), (QStringList{"A0", "05", "1FF"}));
}

void TestRamFile::emptyCellsSaveAndLoadAsZero()
{
    const QByteArray file = FormatRamFile(QStringList(RamEntries));
    // An empty cell is written as a bare "0x", four bytes with its comma and blank, so a line of
    // empties is 16 * 4 + 2 = 66 bytes; a bare prefix then reads as "00".
    QCOMPARE(file.left(66), QByteArray("0x, ").repeated(16) + "\r\n");
    QStringList cells(RamEntries, QStringLiteral("old"));
    ApplyRamFile(file, cells);
    QCOMPARE(cells, QStringList(RamEntries, QStringLiteral("00")));
}

void TestRamFile::pieces_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QString>("cell");
    QTest::newRow("decimal") << QByteArray("100") << "64";
    QTest::newRow("hex 0x") << QByteArray("0x1FF") << "1FF";
    QTest::newRow("hex $") << QByteArray("$a") << "0A";
    QTest::newRow("hex X") << QByteArray("X10") << "10";
    QTest::newRow("blanks before") << QByteArray("   0x1FF") << "1FF";
    QTest::newRow("blank after") << QByteArray("0x1FF ") << "00";
    QTest::newRow("negative") << QByteArray("-5") << "FFFFFFFB";
    QTest::newRow("negative hex") << QByteArray("-0x5") << "FFFFFFFB";
    QTest::newRow("plus") << QByteArray("+12") << "0C";
    QTest::newRow("beyond 12 bits") << QByteArray("0x1000") << "1000";
    // Hex takes up to eight digits, so 0xFFFFFFFF fits and a ninth digit fails; decimal keeps to
    // the int32 range, so 2147483648 fails while -2147483648 reads as 80000000.
    QTest::newRow("eight hex digits") << QByteArray("0xFFFFFFFF") << "FFFFFFFF";
    QTest::newRow("nine hex digits") << QByteArray("0x100000000") << "00";
    QTest::newRow("int32 minimum") << QByteArray("-2147483648") << "80000000";
    QTest::newRow("beyond int32") << QByteArray("2147483648") << "00";
    QTest::newRow("bare prefix") << QByteArray("0x") << "00";
    QTest::newRow("percent") << QByteArray("%101") << "00";
    QTest::newRow("dot") << QByteArray("1.5") << "00";
    QTest::newRow("empty") << QByteArray("") << "00";
    QTest::newRow("leading zero, decimal") << QByteArray("012") << "0C";
    QTest::newRow("hex 0X, lower-case digits") << QByteArray("0Xff") << "FF";
    QTest::newRow("negative $") << QByteArray("-$1") << "FFFFFFFF";
    QTest::newRow("sign after prefix") << QByteArray("$-1") << "00";
    QTest::newRow("blank after sign") << QByteArray("+ 1") << "00";
    QTest::newRow("two signs") << QByteArray("--1") << "00";
    QTest::newRow("bare sign") << QByteArray("-") << "00";
}

void TestRamFile::pieces()
{
    QFETCH(QByteArray, piece);
    QFETCH(QString, cell);
    QStringList cells(RamEntries, QStringLiteral("old"));
    // The piece is the whole first line, so only cells[0] (row 1, column 1) can take it; column 2
    // of that row must keep "old".
    ApplyRamFile(piece + "\r\n", cells);
    QCOMPARE(cells[0], cell);
    QCOMPARE(cells[1], QStringLiteral("old"));
}

void TestRamFile::lineRules()
{
    QStringList cells(RamEntries, QStringLiteral("old"));
    QByteArray twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += QByteArray::number(i) + ",";
    // LF alone, a lone CR inside a line (dropped), 20 pieces, 3 pieces, then Ctrl-Z.
    ApplyRamFile(twenty + "\n1,2\r3,4\r\n7,8,9\n\x1A" + "5,5,5\r\n", cells);
    // Of the 20 pieces, plus the empty one after the last comma, only the first 16 reach row 1, as
    // hex 01 to 10.
    QCOMPARE(rowOf(cells, 1), (QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C",
                                           "0D", "0E", "0F", "10"}));
    QCOMPARE(rowOf(cells, 2).mid(0, 4), (QStringList{"01", "17", "04", "old"})); // "23" is decimal
    QCOMPARE(rowOf(cells, 3).mid(0, 4), (QStringList{"07", "08", "09", "old"}));
    // Ctrl-Z ended the file: the rest reads as empty lines.
    QCOMPARE(rowOf(cells, 4).mid(0, 2), (QStringList{"00", "old"}));
}

void TestRamFile::shortFileFillsFirstColumn()
{
    QStringList cells(RamEntries, QStringLiteral("old"));
    QByteArray tenLines;
    for (int i = 0; i < 10; ++i)
        tenLines += "0x1, 0x2, 0x3\r\n";
    ApplyRamFile(tenLines, cells);
    QCOMPARE(rowOf(cells, 10).mid(0, 4), (QStringList{"01", "02", "03", "old"}));
    // Rows past the file's end read as empty lines, which hold one empty piece: column 1 becomes
    // "00" and the other columns keep "old".
    for (int row = 11; row <= RamRows; ++row) {
        QCOMPARE(cells[EntryOfCell(1, row)], QStringLiteral("00"));
        QCOMPARE(cells[EntryOfCell(2, row)], QStringLiteral("old"));
    }
}
