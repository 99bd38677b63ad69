// The console report with, at its end, the ratios of the components to their plain codec loops.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& Reports) override;
    void Finalize() override;

private:
    struct TRatio {
        std::string Name;
        double Wall;
        double Cpu;
    };
    // From the benchmarks that report the counters "ratio" and "cpu_ratio".
    std::vector<TRatio> FRatios;
};
