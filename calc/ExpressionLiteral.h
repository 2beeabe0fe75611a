// The numbers written in an expression. A text that is no number of its kind throws
// EConvertError (the calculator shows it as a syntax error); a decimal number beyond the
// extended range throws EMathError with OverflowText.
#pragma once

#include <QStringView>

// "$" and one to eight hexadecimal digits (upper case), read as a 32-bit signed integer
// ($FFFFFFFF is -1). Binary "%" numbers are not read at all.
long double IntegerLiteral(QStringView s);

// An optional sign, digits with "." as the decimal point (at least one digit, before or after
// it), and an optional exponent: "E", an optional sign, digits. Correctly rounded to the extended
// format; a number too small for it becomes a denormal or 0.
long double DecimalLiteral(QStringView s);
