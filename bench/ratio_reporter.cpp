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

} // namespace

void TRatioReporter::ReportRuns(const std::vector<Run>& Reports) {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
        if (run.error_occurred)
            continue;
        const double seconds = ToSeconds(run.GetAdjustedRealTime(), run.time_unit);
        TTimes& times = FTimes[run.run_name.function_name];
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
            times = {seconds, seconds};
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            times.Median = seconds;
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
            times.Best = seconds;
    }
}

void TRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const TBenchPair& pair : FPairs) {
        const auto component = FTimes.find(pair.Component);
        const auto plain = FTimes.find(pair.Plain);
        if (component == FTimes.end() || plain == FTimes.end() || plain->second.Median <= 0 ||
            plain->second.Best <= 0)
            continue;
        if (!header) {
            std::printf("\nComponents against plain loops over the same library calls (real time per run; "
                        "median and best of the repetitions):\n");
            std::printf("  %-42s %11s %11s %8s %11s %11s %8s\n", "", "median", "plain", "ratio", "best",
                        "plain", "ratio");
            header = true;
        }
        const TTimes& c = component->second;
        const TTimes& p = plain->second;
        std::printf("  %-42s %8.2f ms %8.2f ms %8.3f %8.2f ms %8.2f ms %8.3f\n", pair.Label.c_str(),
                    c.Median * 1e3, p.Median * 1e3, c.Median / p.Median, c.Best * 1e3, p.Best * 1e3,
                    c.Best / p.Best);
    }
    std::fflush(stdout);
}
