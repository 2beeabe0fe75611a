#include "tools/ScopeCsv.h"

#include <algorithm>
#include <limits>
#include <optional>

QString ScopeCsvAlignmentNote()
{
    return QStringLiteral("channels are read in turn: a row holds each channel's last reading at or "
                          "before its time, empty before the first");
}

QByteArray ScopeCsv(const std::vector<CsvColumn> &columns, const QStringList &notes)
{
    QByteArray csv;
    for (const QString &note : notes)
        csv += "# " + note.toUtf8() + '\n';
    csv += "time_ms";
    for (const CsvColumn &column : columns)
        csv += ',' + column.name.toUtf8();
    csv += '\n';

    // Merges the channels' rings, each in time order: a row takes the earliest time still to be
    // written and every sample stamped with it; the channels' last values stand in the others.
    std::vector<int> next(columns.size(), 0);
    std::vector<std::optional<int64_t>> held(columns.size());
    for (;;) {
        double time = std::numeric_limits<double>::infinity();
        for (size_t c = 0; c < columns.size(); ++c)
            if (next[c] < columns[c].samples->size())
                time = std::min(time, columns[c].samples->at(next[c]).timeMs);
        if (time == std::numeric_limits<double>::infinity())
            return csv;
        csv += QByteArray::number(time, 'f', 3);
        for (size_t c = 0; c < columns.size(); ++c) {
            const SampleRing &ring = *columns[c].samples;
            while (next[c] < ring.size() && ring.at(next[c]).timeMs <= time)
                held[c] = ring.at(next[c]++).value;
            csv += ',';
            if (held[c])
                csv += QByteArray::number(qint64(*held[c]));
        }
        csv += '\n';
    }
}
