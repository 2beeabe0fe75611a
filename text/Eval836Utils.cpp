/*
 * Integer helpers: sign extension, binary and hex text, and binary parsing that throws
 * EConvertError on a bad digit.
 */
#include "text/Eval836Utils.h"

// SignBit 1 to 30 marks the sign of a SignBit+1-bit field; with SignBit 11, 4095 becomes 4095 -
// 4096 = -1 and 2047 stays.
int32_t SignExtend(int32_t Value, int SignBit)
{
    if (SignBit <= 0 || SignBit > 30)
        return Value;
    const int64_t signWeight = int64_t{1} << SignBit;
    if (Value < signWeight)
        return Value;
    return static_cast<int32_t>(Value - 2 * signWeight);
}

QString IntToBin(uint32_t Value, int Digits)
{
    QString text;
    for (int bit = Digits - 1; bit >= 0; --bit)
        text += (bit < 32 && (Value >> bit) & 1u) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

QString HexText(uint32_t value, int minDigits)
{
    return QStringLiteral("%1").arg(value, minDigits, 16, QLatin1Char('0')).toUpper();
}

uint32_t BinToInt(const QString &Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size() - 1;
    // Trims characters up to space at both ends, then reads digits right to left; an inner space
    // ends the number, so "1 0" gives 0, and blank text gives 0.
    while (first <= last && Text.at(first).unicode() <= 32)
        ++first;
    while (last >= first && Text.at(last).unicode() <= 32)
        --last;

    uint32_t weight = 1;
    uint32_t sum = 0;
    for (qsizetype i = last; i >= first; --i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char(' '))
            break;
        if (c == QLatin1Char('1'))
            sum += weight;
        else if (c != QLatin1Char('0'))
            throw EConvertError("Ungültige Binärzahl");
        weight <<= 1; // 32-bit arithmetic: from the 33rd digit on the weight is 0
    }
    return sum;
}

uint8_t SelectByFlag(bool Flag, uint8_t IfSet, uint8_t IfClear)
{
    return Flag ? IfSet : IfClear;
}
