// The program's number format: "." as decimal and "," as thousands separator, whatever the
// user's regional settings, for every number text the program writes or reads.
#pragma once

#include <QLocale>

// The locale with that number format.
QLocale ProgramNumberLocale();

// Makes it the process-wide default, for Qt's number texts and for the C library's.
void FixNumberFormat();
