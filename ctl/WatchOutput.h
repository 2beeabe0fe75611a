// The lines of a watch: one per pass over the registers, with the pass's time stamp, as a table
// of the values the window shows, as CSV or as JSON lines of the numbers (the registers in the
// order asked).
#pragma once

#include "registers/RegisterMap.h"

#include <QString>
#include <vector>

enum class WatchFormat { Table, Csv, Json };

class WatchOutput {
public:
    WatchOutput(WatchFormat format, std::vector<const RegisterInfo *> registers);

    // The line before the first pass; empty for JSON lines.
    QString header() const;
    // One pass: the word read from each register, in order, at elapsedMs since the watch began.
    QString line(double elapsedMs, const std::vector<uint32_t> &words) const;

private:
    WatchFormat m_format;
    std::vector<const RegisterInfo *> m_registers;
    std::vector<int> m_widths; // table columns, time first
};
