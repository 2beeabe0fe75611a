#include "text/NumberFormat.h"

#include <clocale>

QLocale ProgramNumberLocale()
{
    // The C locale writes "." for decimals and "," between thousands, and never follows the desktop.
    return QLocale::c();
}

void FixNumberFormat()
{
    QLocale::setDefault(ProgramNumberLocale());
    // Qt's application object adopts the desktop's C-library locale at start; strtod and printf
    // must not read or write a decimal comma either.
    std::setlocale(LC_NUMERIC, "C");
}
