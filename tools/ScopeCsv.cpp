#include "tools/ScopeCsv.h"

#include <algorithm>
#include <limits>

QByteArray ScopeCsv(const std::vector<CsvColumn> &columns)
{
    QByteArray csv("time_ms");
    for (const CsvColumn &column : columns)
        csv += ',' + column.name.toUtf8();
    csv += '\n';

    // Merges the channels' rings, each in time order: a row takes the earliest time still to be
    // written and the next sample of every channel stamped with exactly that time.
    std::vector<int> next(columns.size(), 0);
    for (;;) {
        double time = std::numeric_limits<double>::infinity();
        for (size_t c = 0; c < columns.size(); ++c)
            if (next[c] < columns[c].samples->size())
                time = std::min(time, columns[c].samples->at(next[c]).timeMs);
        if (time == std::numeric_limits<double>::infinity())
            return csv;
        csv += QByteArray::number(time, 'f', 3);
        for (size_t c = 0; c < columns.size(); ++c) {
            csv += ',';
            const SampleRing &ring = *columns[c].samples;
            if (next[c] < ring.size() && ring.at(next[c]).timeMs == time)
                csv += QByteArray::number(qint64(ring.at(next[c]++).value));
        }
        csv += '\n';
    }
}
