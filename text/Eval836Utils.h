// Bit and number text helpers used wherever a register value is shown or entered bit by bit.
// A binary text is a string of '0' and '1', most significant bit first, leading zeros written.
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

// A text that should hold a number and does not; its message is the one the user sees.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a field of SignBit + 1 bits held in Value as two's complement; 0 means "no sign".
int32_t SignExtend(int32_t Value, int SignBit);

// The lowest Digits bits of Value as a binary text; higher bits are dropped, Digits <= 0 gives "".
QString IntToBin(uint32_t Value, int Digits);

// value as upper-case hex with at least minDigits digits (a negative 32-bit value shows its
// eight digits of two's complement).
QString HexText(uint32_t value, int minDigits);

// The value of a binary text. Surrounding blanks and control characters are ignored, an inner
// blank ends the scan (what stands left of it is ignored), and weights beyond bit 31 add nothing.
// Throws EConvertError("Ungültige Binärzahl") on any other character.
uint32_t BinToInt(const QString &Text);

// IfSet when Flag is true, else IfClear (used to pick an LED colour from a bit).
uint8_t SelectByFlag(bool Flag, uint8_t IfSet, uint8_t IfClear);
