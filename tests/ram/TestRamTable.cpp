/*
 * Checks the RAM grid helpers: the mapping between entry numbers and (column, row) cells, the hex
 * header and cell texts, and how cell text becomes the 16-bit values written to the chip.
 */
#include "Tests.h"

#include "ram/RamTable.h"

#include <QTest>

void TestRamTable::entryCellMapping()
{
    // Entries run row by row, 16 to a row, with columns and rows counted from 1: entry 17 = 1 * 16
    // + 1 is column 2, row 2.
    QCOMPARE(CellOfEntry(0).column, 1);
    QCOMPARE(CellOfEntry(0).row, 1);
    QCOMPARE(CellOfEntry(17).column, 2);
    QCOMPARE(CellOfEntry(17).row, 2);
    QCOMPARE(CellOfEntry(8191).column, 16);
    QCOMPARE(CellOfEntry(8191).row, 512);
    for (int entry = 0; entry < RamEntries; ++entry)
        QCOMPARE(EntryOfCell(CellOfEntry(entry).column, CellOfEntry(entry).row), entry);
}

void TestRamTable::headers()
{
    QCOMPARE(RamColumnHeader(1), QStringLiteral("00"));
    QCOMPARE(RamColumnHeader(16), QStringLiteral("0F"));
    // A row header is the entry number of its first cell: row 512 starts at 511 * 16 = 8176 =
    // 0x1FF0.
    QCOMPARE(RamRowHeader(1), QStringLiteral("0000"));
    QCOMPARE(RamRowHeader(2), QStringLiteral("0010"));
    QCOMPARE(RamRowHeader(512), QStringLiteral("1FF0"));
    QCOMPARE(HexText(0xA5, 3), QStringLiteral("0A5"));
    QCOMPARE(HexText(uint32_t(-1), 3), QStringLiteral("FFFFFFFF"));
}

void TestRamTable::validCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("written"); // the 16 bits the chip gets
    QTest::newRow("three digits") << "0A5" << true << 0xA5u;
    QTest::newRow("one digit") << "7" << true << 7u;
    QTest::newRow("lower case") << "fff" << true << 0xFFFu;
    QTest::newRow("1FFF") << "1FFF" << true << 0x1FFFu;
    // Up to eight significant hex digits are valid, but only the low 16 bits are written: 0x12345
    // gives 0x2345.
    QTest::newRow("12345: low 16 bits") << "12345" << true << 0x2345u;
    QTest::newRow("FFFFFFFF") << "FFFFFFFF" << true << 0xFFFFu;
    QTest::newRow("leading zeros do not count") << "000000001" << true << 1u;
    QTest::newRow("nine digits") << "100000000" << false << 0u;
    QTest::newRow("prefix") << "0x1FF" << false << 0u;
    QTest::newRow("sign") << "-1" << false << 0u;
    QTest::newRow("blank") << " " << false << 0u;
    QTest::newRow("blank after") << "1F " << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestRamTable::validCells()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, written);
    QCOMPARE(RamCellValue(text).has_value(), valid);
    QStringList cells(RamEntries, QStringLiteral("000"));
    // One cell among valid "000" ones decides whether the whole table converts.
    cells[4711] = text;
    const std::optional<RamValues> values = RamValuesFromCells(cells);
    QCOMPARE(values.has_value(), valid);
    if (values)
        QCOMPARE(uint((*values)[4711]), written);
}

void TestRamTable::writeRefusesTableWithBadCell()
{
    QStringList cells(RamEntries, QStringLiteral("05"));
    QVERIFY(RamValuesFromCells(cells).has_value()); // two-digit cells from a loaded file
    // A single empty cell, here the last entry, makes the whole table refused.
    cells[8191] = QString();
    QVERIFY(!RamValuesFromCells(cells).has_value());
}
