// The scope's samples as CSV: a "time_ms" column and one column per channel, headed by its
// name; one row per time stamp, with each channel's value at that time in its column and the
// other columns empty (channels read in turn are stamped at different times). Times in ms with
// three decimals, rows in time order, lines ended by LF.
#pragma once

#include "tools/SampleRing.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct CsvColumn {
    QString name;
    const SampleRing *samples;
};

QByteArray ScopeCsv(const std::vector<CsvColumn> &columns);
