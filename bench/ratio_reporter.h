// The console report with, at its end, each component's time against its plain codec loop (median and best
// of the repetitions).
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
    std::vector<TBenchPair> FPairs;
    // Real time per iteration in seconds, by benchmark function: the median and the best of the
    // repetitions (both the one time of a single run).
    struct TTimes {
        double Median = 0;
        double Best = 0;
    };
    std::map<std::string, TTimes> FTimes;
};
