/*
 * A state machine reads one comma-separated piece. add feeds bytes, and addStart takes blanks,
 * sign and prefix one byte at a time. Once the piece is in Prefix or Digits, the rest of the chunk
 * goes to addDigits in a single call, and value interprets the final state. The state persists
 * between add calls, so a piece split across chunks reads the same as a whole one.
 */
#include "ram/RamFilePiece.h"

#include <limits>

namespace {

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHexPrefix(char c)
{
    return c == '$' || c == 'x' || c == 'X';
}

} // namespace

void RamFilePiece::add(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Once Invalid, nothing can make the piece a number again, so the rest is skipped.
        if (m_state == State::Invalid)
            return;
        if (m_state == State::Prefix || m_state == State::Digits) {
            addDigits(bytes.sliced(i));
            return;
        }
        addStart(bytes[i]);
    }
}

void RamFilePiece::addStart(char c)
{
    switch (m_state) {
    case State::Blanks:
        if (c == ' ')
            return;
        if (c == '+' || c == '-') {
            m_negative = c == '-';
            m_state = State::Signed;
            return;
        }
        // A first byte that is neither blank nor sign is taken as it would be after a sign: the
        // sign is optional.
        [[fallthrough]];
    case State::Signed:
        if (isHexPrefix(c)) {
            m_hex = true;
            m_state = State::Prefix;
        } else if (c == '0') {
            m_state = State::Zero;
        } else {
            // A blank or second sign here is no digit, so addDigits marks the piece Invalid: "+ 5"
            // and "--5" are not numbers.
            addDigits(QByteArrayView(&c, 1));
        }
        return;
    case State::Zero:
        if (c == 'x' || c == 'X') {
            m_hex = true;
            m_state = State::Prefix;
        } else {
            addDigits(QByteArrayView(&c, 1)); // the "0" was a decimal digit of value 0
        }
        return;
    default:
        return;
    }
}

void RamFilePiece::addDigits(QByteArrayView digits)
{
    // Kept in locals: a piece may hold millions of leading zeros.
    const bool hex = m_hex;
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = m_value;
    int significant = m_significant;
    for (const char c : digits) {
        const int digit = digitValue(c, hex);
        if (digit < 0) {
            m_state = State::Invalid;
            return;
        }
        // Leading zeros do not count, so "x000000FFFFFFFF" has 8 significant digits and is
        // accepted.
        if (significant > 0 || digit != 0)
            ++significant;
        value = value * base + uint64_t(digit);
        // The decimal bound is 2^31 so that "-2147483648" passes; a positive 2147483648 is refused
        // later in value. Both bounds keep the 64-bit value far from overflowing.
        if ((hex && significant > 8) || (!hex && value > uint64_t(1) << 31)) {
            m_state = State::Invalid;
            return;
        }
    }
    m_state = State::Digits;
    m_value = value;
    m_significant = significant;
}

std::optional<int32_t> RamFilePiece::value() const
{
    // A lone "0", signed or not, with nothing after it.
    if (m_state == State::Zero)
        return 0;
    if (m_state != State::Digits)
        return std::nullopt; // empty, a bare sign or prefix, or not a number
    if (m_hex) // up to 32 bits, read as two's complement
        return int32_t(uint32_t(m_negative ? 0u - uint32_t(m_value) : uint32_t(m_value)));
    if (!m_negative && m_value > uint64_t(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(m_negative ? -int64_t(m_value) : int64_t(m_value));
}
