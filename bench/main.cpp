// quillaphonetix-bench: the pipeline's components measured on generated audio in memory, with the codec
// components compared against plain loops over the same library calls.
#include "ratio_reporter.h"

#include "codecs/bindings/codec_libraries.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    LoadCodecLibraries();

    // Repetitions of the compared pairs take turns, so that a busy moment of the machine does not fall on
    // one side of a pair only; an explicit choice on the command line wins.
    std::vector<char*> arguments(argv, argv + argc);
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
