// The console report with, at its end, each component's time against its plain codec loop: wall and
// processor time, the median and the best of the repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct TBenchPair {
    std::string Label;
    std::string Component; // benchmark names
    std::string Plain;
};

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter(OutputOptions Options, std::vector<TBenchPair> Pairs)
        : ConsoleReporter(Options), FPairs(std::move(Pairs)) {}

    void ReportRuns(const std::vector<Run>& Reports) override;
    void Finalize() override;

private:
    // Seconds per iteration of one benchmark; a single run gives the same value to median and best.
    struct TTimes {
        double WallMedian = 0;
        double WallBest = 0;
        double CpuMedian = 0;
        double CpuBest = 0;
    };

    std::vector<TBenchPair> FPairs;
    std::map<std::string, TTimes> FTimes;
};
