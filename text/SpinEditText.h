// The text rules of the integer spin edit: which keystrokes it takes, how its text reads as a
// number, and how a number is brought into the editor's range. A range of 0..0 means no bound.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// Digits, '+', '-' and the decimal separator may be typed; anything else is refused.
bool SpinEditAcceptsChar(QChar c, QChar decimalSeparator);

// The text as a signed 32-bit decimal integer (optional sign, surrounding blanks ignored).
// A text that does not read as one gives min; a number outside min..max is returned as typed,
// because the editor only clamps on focus loss.
int32_t SpinEditValue(const QString &text, int32_t min, int32_t max);

// value brought into min..max, or only into the 32-bit range when min == max == 0.
int32_t SpinEditClamp(int64_t value, int32_t min, int32_t max);
