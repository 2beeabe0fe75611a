// The scope's samples as CSV: a "time_ms" column and one column per channel, headed by its
// name; one row per time stamp at which any channel was read, in time order, with every
// channel's value at that time. The channels are read in turn, each at its own time, so a
// channel's value at a row is its last reading at or before the row's time (held until its next
// reading); a channel not read yet by then has its field empty. Notes come first as comment
// lines ("# " and the note), the alignment among them. Times in ms with three decimals, lines
// ended by LF.
#pragma once

#include "tools/SampleRing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct CsvColumn {
    QString name;
    const SampleRing *samples;
};

// The note that tells how the values of a row are aligned.
QString ScopeCsvAlignmentNote();

QByteArray ScopeCsv(const std::vector<CsvColumn> &columns, const QStringList &notes = {});
