/*
 * Checks the Eval836 text helpers against fixed cases, using Qt Test's data-driven rows. It covers
 * sign extension of a field, conversion of unsigned values to binary digit strings and back, the
 * error for a character other than 0 or 1, and choosing a value by a flag. Each _data slot adds
 * named rows, and QTest feeds them one by one to the slot of the same name without _data, where
 * QFETCH reads each column by name and type.
 */
#include "Tests.h"

#include "text/Eval836Utils.h"

#include <QTest>

void TestEval836Utils::signExtend_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("signBit");
    QTest::addColumn<int>("expected");
    // The bits above signBit become copies of it. For example, 0x1000000 has bit 24 set, so bits
    // 24 to 31 fill with ones, giving 0xFF000000, which reads as -16777216.
    QTest::newRow("all ones of 25 bits") << 0x1FFFFFF << 24 << -1;
    QTest::newRow("sign bit alone") << 0x1000000 << 24 << -16777216;
    QTest::newRow("largest positive") << 0xFFFFFF << 24 << 16777215;
    QTest::newRow("negative stays") << -5 << 24 << -5;
    QTest::newRow("zero") << 0 << 24 << 0;
    // A signBit of 0 or below leaves the value as it is, as this row and the next expect.
    QTest::newRow("no sign bit") << 0x1FFFFFF << 0 << 0x1FFFFFF;
    QTest::newRow("negative sign bit") << 0x7FFFFFFF << -3 << 0x7FFFFFFF;
    // In a 2-bit field with its sign at bit 1, the value 3 is binary 11, which reads as -1.
    QTest::newRow("field of 2 bits") << 3 << 1 << -1;
    QTest::newRow("sign bit 30") << 0x40000000 << 30 << -0x40000000;
}

void TestEval836Utils::signExtend()
{
    QFETCH(int, value);
    QFETCH(int, signBit);
    QFETCH(int, expected);
    QCOMPARE(SignExtend(value, signBit), expected);
}

void TestEval836Utils::intToBin_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    // Only the low digits bits are written, most significant first, and padded with zeros; 0x3FF
    // keeps its low 8 ones.
    QTest::newRow("5 in 8") << 5u << 8 << "00000101";
    QTest::newRow("high bits dropped") << 0x3FFu << 8 << "11111111";
    QTest::newRow("1 in 1") << 1u << 1 << "1";
    // A width of zero or less gives an empty string, whatever the value.
    QTest::newRow("no digits") << 7u << 0 << "";
    QTest::newRow("negative digits") << 7u << -2 << "";
    QTest::newRow("bit 31") << 0x80000001u << 32 << "10000000000000000000000000000001";
}

void TestEval836Utils::intToBin()
{
    QFETCH(uint, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(IntToBin(value, digits), expected);
}

void TestEval836Utils::binToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("expected");
    // Blanks and control characters before and after the digits are skipped.
    QTest::newRow("framed by blanks") << "  101 " << 5u;
    QTest::newRow("control characters around") << "\t\r\n11\n" << 3u;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("blanks only") << "    " << 0u;
    // Only the run of digits at the right end counts: "11 01" gives 01, that is 1, and the x in
    // "1x 01" is never reached, so no error is raised.
    QTest::newRow("inner blank ends scan") << "11 01" << 1u;
    QTest::newRow("bad character left of blank never read") << "1x 01" << 1u;
    // A 1 followed by 32 zeros gives 0, because the leading 1 would be bit 32, past the 32 bits of
    // a uint.
    QTest::newRow("33 digits: the 33rd adds nothing") << "1" + QString(32, '0') << 0u;
    QTest::newRow("32 ones") << QString(32, '1') << 0xFFFFFFFFu;
}

void TestEval836Utils::binToInt()
{
    QFETCH(QString, text);
    QFETCH(uint, expected);
    QCOMPARE(BinToInt(text), expected);
}

void TestEval836Utils::binToIntRejectsForeignCharacter()
{
    // Each text holds a character other than 0, 1 and blanks. If BinToInt returns instead of
    // throwing, the QFAIL after it ends the test.
    for (const QString &text : {QStringLiteral("102"), QStringLiteral("1-1"), QStringLiteral("x")}) {
        try {
            BinToInt(text);
            QFAIL(qPrintable("no error for " + text));
        } catch (const EConvertError &e) {
            // The what() bytes are read as UTF-8, so the umlauts of the message compare equal.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Ungültige Binärzahl"));
        }
    }
}

void TestEval836Utils::roundTripsEveryWidth()
{
    // Every value of the narrow widths, and a spread of values (all bit patterns near the ends
    // and a stride through the middle) of the wide ones.
    for (int digits = 1; digits <= 31; ++digits) {
        // The count is computed in 64 bits so that 1 << 31 and count - 1 do not overflow. Above 16
        // digits the stride is count / 65536 + 7, which gives about 65536 values per width.
        const uint64_t count = uint64_t{1} << digits;
        const uint64_t stride = digits <= 16 ? 1 : count / 65536 + 7;
        for (uint64_t v = 0; v < count; v += stride)
            QCOMPARE(BinToInt(IntToBin(uint32_t(v), digits)), uint32_t(v));
        // The top value is checked on its own, because the stride need not land on it. For
        // example, at 17 digits the count is 131072 and the stride is 9, so the loop stops at
        // 131067 and 131071 is tested here.
        QCOMPARE(BinToInt(IntToBin(uint32_t(count - 1), digits)), uint32_t(count - 1));
    }
}

void TestEval836Utils::selectByFlag()
{
    // The first value is chosen when the flag is true and the second when it is false, returned as
    // uint8_t.
    QCOMPARE(SelectByFlag(true, 12, 13), uint8_t(12));
    QCOMPARE(SelectByFlag(false, 12, 13), uint8_t(13));
}
