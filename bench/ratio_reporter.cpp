#include "ratio_reporter.h"

#include <cstdio>

namespace {

double ToSeconds(double Value, benchmark::TimeUnit Unit) {
    switch (Unit) {
    case benchmark::kNanosecond:
        return Value * 1e-9;
    case benchmark::kMicrosecond:
        return Value * 1e-6;
    case benchmark::kMillisecond:
        return Value * 1e-3;
    case benchmark::kSecond:
        break;
    }
    return Value;
}

// The process's processor time per iteration that the benchmarks report as cpu_ms.
double CpuSeconds(const benchmark::BenchmarkReporter::Run& Run) {
    const auto counter = Run.counters.find("cpu_ms");
    return counter == Run.counters.end() ? 0 : counter->second.value * 1e-3;
}

} // namespace

void TRatioReporter::ReportRuns(const std::vector<Run>& Reports) {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
        if (run.error_occurred)
            continue;
        const double wall = ToSeconds(run.GetAdjustedRealTime(), run.time_unit);
        const double cpu = CpuSeconds(run);
        TTimes& times = FTimes[run.run_name.function_name];
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
            times = {wall, wall, cpu, cpu};
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            times.WallMedian = wall;
            times.CpuMedian = cpu;
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
            times.WallBest = wall;
            times.CpuBest = cpu;
        }
    }
}

void TRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const TBenchPair& pair : FPairs) {
        const auto component = FTimes.find(pair.Component);
        const auto plain = FTimes.find(pair.Plain);
        if (component == FTimes.end() || plain == FTimes.end())
            continue;
        const TTimes& c = component->second;
        const TTimes& p = plain->second;
        if (p.WallMedian <= 0 || p.WallBest <= 0 || p.CpuMedian <= 0 || p.CpuBest <= 0)
            continue;
        if (!header) {
            std::printf("\nComponents against plain loops over the same library calls, per run, component / "
                        "plain loop:\n");
            std::printf("  %-42s %-30s %-30s %s\n", "", "wall time, median", "process cpu time, median",
                        "best: wall  cpu");
            header = true;
        }
        std::printf("  %-42s %7.1f / %7.1f ms = %.3f  %7.1f / %7.1f ms = %.3f  %10.3f %5.3f\n",
                    pair.Label.c_str(), c.WallMedian * 1e3, p.WallMedian * 1e3, c.WallMedian / p.WallMedian,
                    c.CpuMedian * 1e3, p.CpuMedian * 1e3, c.CpuMedian / p.CpuMedian, c.WallBest / p.WallBest,
                    c.CpuBest / p.CpuBest);
    }
    std::fflush(stdout);
}
