// quillaphonetix-bench: the pipeline's components measured on generated audio in memory, with the codec
// components compared against plain loops over the same library calls.
#include "ratio_reporter.h"

#include "codecs/bindings/codec_libraries.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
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

    // Repetitions of the compared pairs take turns, so that a busy moment of the machine does not fall on
    // one side of a pair only; an explicit choice on the command line wins.
    std::vector<char*> arguments(argv, argv + argc);
    PinToOneProcessor(arguments);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool chosen = false;
    for (char* argument : arguments)
        chosen = chosen || std::strncmp(argument, "--benchmark_enable_random_interleaving", 38) == 0;
    if (!chosen)
        arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    const auto options = isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                               : benchmark::ConsoleReporter::OO_Tabular;
    TRatioReporter reporter(
        options,
        {
            {"MP3 encoding (TMP3Out / LAME)", "BM_MP3Encode_TMP3Out", "BM_MP3Encode_PlainLame"},
            {"Vorbis encoding (TVorbisOut / libvorbis)", "BM_VorbisEncode_TVorbisOut",
             "BM_VorbisEncode_PlainLibvorbis"},
            {"MP3 decoding (TMP3ToWav / libmad)", "BM_MP3Decode_TMP3ToWav", "BM_MP3Decode_PlainLibmad"},
            {"Vorbis decoding (TVorbisIn / ov_read)", "BM_VorbisDecode_TVorbisIn",
             "BM_VorbisDecode_PlainOvRead"},
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    UnloadCodecLibraries();
    return 0;
}
