// The number texts of registers and RAM cells: binary texts, sign extension, hex cell texts and
// the pieces of a RAM file. Round trips where they hold; any text read without a crash, and a
// rejected binary text answered with EConvertError only.
//
// Input: numbers and texts, decoded with libFuzzer's FuzzedDataProvider.

#include "ram/RamFile.h"
#include "ram/RamTable.h"
#include "text/Eval836Utils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isBinaryText(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0' || c == u'1'; });
}

void checkBinary(uint32_t value, int digits)
{
    const QString text = IntToBin(value, digits);
    check(text.size() == std::max(digits, 0) && isBinaryText(text));
    const uint32_t kept = digits <= 0 ? 0 : digits >= 32 ? value : value & ((uint32_t(1) << digits) - 1);
    check(BinToInt(text) == kept);
    // Blanks and control characters around the digits are not read.
    check(BinToInt(QStringLiteral(" \t") + text + QStringLiteral("\r\n ")) == kept);
}

// A binary text of any length: its value written back with as many digits gives the text again,
// except that digits above bit 31 add nothing and come back as 0.
void checkBinaryText(const std::string &bits)
{
    QString text;
    for (const char c : bits)
        text += c & 1 ? u'1' : u'0';
    const uint32_t value = BinToInt(text);
    const qsizetype above = std::max<qsizetype>(text.size() - 32, 0);
    const QString expected = QString(above, u'0') + text.sliced(above);
    check(IntToBin(value, int(text.size())) == expected);
}

void checkSignExtend(uint32_t value, int signBit)
{
    const int32_t extended = SignExtend(int32_t(value), signBit);
    if (signBit == 0 || signBit == 31) { // no sign, or the sign of a full 32-bit word
        check(extended == int32_t(value));
    } else if (signBit > 0 && signBit < 31) {
        const int unused = 31 - signBit;
        const uint32_t field = value & ((uint32_t(1) << (signBit + 1)) - 1);
        check(SignExtend(int32_t(field), signBit) == int32_t(field << unused) >> unused);
    }
}

void checkHex(uint32_t value, int minDigits)
{
    const QString text = HexText(value, minDigits);
    check(text.size() >= std::max(minDigits, 1) && text == text.toUpper());
    check(RamCellValue(text) == value);

    const QByteArray digits = HexText(value, 1).toLatin1();
    check(RamFileNumber("0x" + digits) == int32_t(value));
    check(RamFileNumber("$" + digits) == int32_t(value));
    check(RamFileNumber("-X" + digits) == int32_t(0u - value));
    check(RamFileNumber(QByteArray::number(int32_t(value))) == int32_t(value));
}

// A cell text the chip takes is read back to the same text, in upper case.
void checkCellText(const QString &text)
{
    const std::optional<uint32_t> value = RamCellValue(text);
    if (value)
        check(HexText(*value, int(text.size())) == text.toUpper());
}

void checkPiece(QByteArray piece)
{
    // A piece ends at a comma or a line end, so it never holds one.
    piece.removeIf([](char c) { return c == ',' || c == '\r' || c == '\n' || c == 26; });
    const std::optional<int32_t> value = RamFileNumber(piece);
    check(RamFileNumber("  " + piece) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto value = input.ConsumeIntegral<uint32_t>();
    const int digits = input.ConsumeIntegralInRange(-2, 40);
    const int signBit = input.ConsumeIntegralInRange(-2, 40);
    const int minDigits = input.ConsumeIntegralInRange(0, 12);
    const bool flag = input.ConsumeBool();

    checkBinary(value, digits);
    checkSignExtend(value, signBit);
    checkHex(value, minDigits);
    const auto ifSet = uint8_t(value);
    const auto ifClear = uint8_t(value >> 8);
    check(SelectByFlag(flag, ifSet, ifClear) == (flag ? ifSet : ifClear));

    checkBinaryText(input.ConsumeRandomLengthString(64));
    const std::string text = input.ConsumeRandomLengthString(64);
    try {
        BinToInt(QString::fromUtf8(text));
    } catch (const EConvertError &) {
    }
    checkCellText(QString::fromUtf8(text));
    checkPiece(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
    return 0;
}
