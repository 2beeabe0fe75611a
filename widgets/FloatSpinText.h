// The text rules of the floating-point spin field: its value is read from its text ("." as the
// decimal point, anything that is not a number reads as 0), and a value written is shown
// rounded to 12 significant digits with 12 decimals (1 shows as 1.000000000000). A value whose
// twelve digits reach beyond the twelfth decimal shows them all (1E-300 as 0.000...0001), so the
// text always reads back as the value rounded to 12 significant digits. Neither depends on the C
// library's locale.
#pragma once

#include <QString>
#include <optional>

// The number the text holds, or none when it holds none (or one beyond the long double range).
std::optional<long double> FloatSpinNumber(const QString &text);
// The field's value: the number, or 0.
long double FloatSpinValue(const QString &text);
QString FloatSpinText(long double value);
