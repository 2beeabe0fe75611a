// The integer conversion of one piece of a RAM file line, fed a byte at a time so that a piece
// of any length (unlimited leading blanks and zeros) is read in constant memory.
//
// Leading blanks, an optional sign, then decimal digits or hex digits after "$", "x", "X", "0x"
// or "0X"; at most eight significant hex digits, read as 32-bit two's complement; a decimal
// number within the signed 32-bit range; nothing may follow.
#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>

class RamFilePiece {
public:
    // More bytes of the piece, none of them a comma or a line end.
    void add(QByteArrayView bytes);
    // The piece's value once it has ended; none when it is not a number.
    std::optional<int32_t> value() const;
    void clear() { *this = RamFilePiece(); }

private:
    enum class State {
        Blanks,  // nothing but blanks yet
        Signed,  // after the sign
        Zero,    // a first "0": a decimal digit or the start of "0x"
        Prefix,  // after a hex prefix, no digit yet
        Digits,  // in the digits
        Invalid, // not a number, whatever follows
    };

    void addStart(char c); // before the first digit
    void addDigits(QByteArrayView digits);

    State m_state = State::Blanks;
    bool m_negative = false;
    bool m_hex = false;
    int m_significant = 0; // hex digits after the leading zeros
    uint64_t m_value = 0;
};
