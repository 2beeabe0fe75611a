// What the soak (LinkSoak.cpp) found on one board, and the table it prints of all boards: what
// the link achieved under faults and what must never happen.
#pragma once

#include "sim/PtyBoardServer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct SoakFigures {
    std::string board;
    double probability = 0;
    double seconds = 0;

    uint64_t exchanges = 0;     // served while the faults were on
    uint64_t ramReadFrames = 0; // request frames of every faulted RAM read
    int reads = 0;
    int readsComplete = 0;
    int writes = 0;
    int writesComplete = 0;
    std::vector<double> readMs; // each faulted read and write, click to the job's end
    std::vector<double> writeMs;
    double cleanReadMs = 0; // the same board without faults, first
    double cleanWriteMs = 0;
    int readPassesAgain = 0;
    int writePassesAgain = 0;

    int sends = 0;
    std::map<std::string, int> sendMessages; // how Sends that failed were reported
    std::map<std::string, int> sentAgain;    // by register: Sends whose write reached the board more than once
    uint64_t polledValues = 0;
    uint64_t cellsChecked = 0;
    std::array<uint64_t, PtyBoardServer::FaultKinds> faults{};

    // What must never happen.
    uint64_t wrongShown = 0; // polled values shown that the board did not hold
    uint64_t wrongCells = 0; // cells a read filled with what the board did not hold
    uint64_t wrongSends = 0; // Sends reported successful whose register the board does not hold
    uint64_t unreported = 0; // operations that did not do their work and reported nothing
    uint64_t hangs = 0;
    uint64_t writesSentTwice = 0; // Sends of a register that may not be repeated, sent more than once

    uint64_t wrong() const { return wrongShown + wrongCells + wrongSends; }
    bool sound() const { return wrong() + unreported + hangs + writesSentTwice == 0; }
};

namespace soak_table {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

inline std::string ratio(double value, double base)
{
    if (base <= 0 || value <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / base);
    return text;
}

inline std::string count(uint64_t n)
{
    return std::to_string(n);
}

} // namespace soak_table

inline void PrintSoakTable(const std::vector<SoakFigures> &boards, int ramEntries)
{
    using namespace soak_table;
    std::printf("\n| board | faults | exchanges | RAM frames per entry | reads complete | writes complete | read "
                "median / worst × clean | write median / worst × clean | passes read again | wrong | unreported | "
                "hangs | writes sent twice |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const SoakFigures &f : boards) {
        char frames[32] = "-";
        if (f.readsComplete > 0)
            std::snprintf(frames, sizeof frames, "%.3f", double(f.ramReadFrames) / (double(ramEntries) * f.readsComplete));
        const double worstRead = f.readMs.empty() ? 0 : *std::max_element(f.readMs.begin(), f.readMs.end());
        const double worstWrite = f.writeMs.empty() ? 0 : *std::max_element(f.writeMs.begin(), f.writeMs.end());
        std::printf("| %s | %.1f %% | %llu | %s | %d of %d | %d of %d | %s / %s | %s / %s | %d | %llu | %llu | %llu | "
                    "%llu |\n",
                    f.board.c_str(), 100 * f.probability, (unsigned long long)f.exchanges, frames, f.readsComplete,
                    f.reads, f.writesComplete, f.writes, ratio(median(f.readMs), f.cleanReadMs).c_str(),
                    ratio(worstRead, f.cleanReadMs).c_str(), ratio(median(f.writeMs), f.cleanWriteMs).c_str(),
                    ratio(worstWrite, f.cleanWriteMs).c_str(), f.readPassesAgain, (unsigned long long)f.wrong(),
                    (unsigned long long)f.unreported, (unsigned long long)f.hangs,
                    (unsigned long long)f.writesSentTwice);
    }
    std::printf("\n");
    for (const SoakFigures &f : boards) {
        std::printf("%s: %.0f s; clean read %.2f s, clean write %.2f s; write passes again %d; checked %llu polled "
                    "values, %llu RAM cells read; wrong: shown %llu, read %llu, Sends %llu\n",
                    f.board.c_str(), f.seconds, f.cleanReadMs / 1e3, f.cleanWriteMs / 1e3, f.writePassesAgain,
                    (unsigned long long)f.polledValues, (unsigned long long)f.cellsChecked,
                    (unsigned long long)f.wrongShown, (unsigned long long)f.wrongCells,
                    (unsigned long long)f.wrongSends);
        std::printf("  %d Sends;", f.sends);
        for (const auto &[message, n] : f.sendMessages)
            std::printf(" %d reported \"%s\";", n, message.c_str());
        for (const auto &[name, n] : f.sentAgain)
            std::printf(" %d of %s reached the board more than once;", n, name.c_str());
        std::printf("\n");
    }
}
