// quillaphonetix-bench: the pipeline's components measured on generated audio in memory, with the codec
// components compared against plain loops over the same library calls.
#include "ratio_reporter.h"

#include "codecs/bindings/codec_libraries.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keeps the process and every thread it starts on the processor it began on, so that a component running
// on its worker thread and the plain loop on the main thread meet the same processor (and the same
// neighbours on a shared machine); "--pin=none" leaves the choice to the system.
void PinToOneProcessor(std::vector<char*>& Arguments) {
    for (auto it = Arguments.begin(); it != Arguments.end(); ++it) {
        if (std::strcmp(*it, "--pin=none") == 0) {
            Arguments.erase(it);
            return;
        }
    }
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0)
        std::fprintf(stderr, "Benchmarks run on processor %d (--pin=none to let them move).\n", cpu);
}

} // namespace

int main(int argc, char** argv) {
    LoadCodecLibraries();
    std::vector<char*> arguments(argv, argv + argc);
    PinToOneProcessor(arguments);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    TRatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    UnloadCodecLibraries();
    return 0;
}
