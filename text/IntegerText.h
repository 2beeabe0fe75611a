// Integer texts read exactly: an optional sign and digits, nothing else (no blanks), within a
// range. Decimal digits always; where prefixes are allowed, "0x" and "0b" after the sign mark
// hex and binary digits.
#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

enum class IntegerBases { Decimal, WithPrefixes };

// The number, or none when the text is not one or lies outside min..max.
std::optional<int64_t> ReadInteger(QStringView text, int64_t min, int64_t max,
                                   IntegerBases bases = IntegerBases::Decimal);
