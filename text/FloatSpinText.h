// The text rules of the floating-point spin field: its value is read from its text ("." as the
// decimal point, anything that is not a number reads as 0), and a value written is shown
// rounded to 12 significant digits and then to 12 decimals (1 shows as 1.000000000000,
// 0.0081920444091 as 0.008192044409, 1E-300 as 0.000000000000). Every integer digit is shown,
// however many: a large value's text is never cut. Neither depends on the C library's locale.
#pragma once

#include <QString>
#include <optional>

// The number the text holds, or none when it holds none (or one beyond the long double range).
std::optional<long double> FloatSpinNumber(const QString &text);
// The field's value: the number, or 0.
long double FloatSpinValue(const QString &text);
QString FloatSpinText(long double value);
