/*
 * Collects wall and processor time ratios from each batch of runs while the usual console output
 * continues, then prints them together as a closing table.
 */
#include "ratio_reporter.h"

#include <cstdio>

void TRatioReporter::ReportRuns(const std::vector<Run>& Reports) {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
        const auto wall = run.counters.find("ratio");
        const auto cpu = run.counters.find("cpu_ratio");
        // A run needs both counters and no error, so ordinary benchmarks add no row.
        if (!run.error_occurred && wall != run.counters.end() && cpu != run.counters.end())
            FRatios.push_back({run.run_name.function_name, wall->second.value, cpu->second.value});
    }
}

void TRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    // With no ratios collected, the heading is left out too.
    if (FRatios.empty())
        return;
    std::printf("\nComponent / plain loop over the same library calls (median of the alternating rounds):\n");
    std::printf("  %-50s %8s %8s\n", "", "wall", "cpu");
    for (const TRatio& ratio : FRatios)
        std::printf("  %-50s %8.3f %8.3f\n", ratio.Name.c_str(), ratio.Wall, ratio.Cpu);
    std::fflush(stdout);
}
