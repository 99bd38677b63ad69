// One conversion through FFmpeg's components, for the side-by-side comparison with the ffmpeg program
// (bench/ffmpeg_compare.sh):
//   quillaphonetix-ffmpeg-convert m4a IN.wav OUT.m4a   WAV to AAC in M4A at 192 kbit/s
//   quillaphonetix-ffmpeg-convert wav IN OUT.wav       any file FFmpeg reads to 16-bit WAV
//   quillaphonetix-ffmpeg-convert load                 the milliseconds that loading every codec library
//                                                      at once costs, as the program did at each start
#include "bench_support.h"
#include "codecs/bindings/codec_libraries.h"
#include "codecs/ffmpeg_in.h"
#include "codecs/m4a_out.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int Run(TAudioFileIn& Source, TAudioFileOut& Output) {
    std::atomic<bool> finished{false};
    std::string error;
    Output.OnDone = [&](TComponent*) { finished = true; };
    Output.OnThreadException = [&](TComponent*, const std::exception& E) {
        error = E.what();
        finished = true;
        MainThread::Wake();
    };
    Output.SetInput(&Source);
    try {
        Output.StartOutput();
    } catch (const std::exception& E) {
        error = E.what();
        finished = true;
    }
    WaitServingMainThread(finished);
    Output.OnDone = nullptr;
    Output.OnThreadException = nullptr;
    if (error.empty())
        return 0;
    std::cerr << "quillaphonetix-ffmpeg-convert: " << error << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "load") {
        const auto start = std::chrono::steady_clock::now();
        LoadCodecLibraries();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        std::printf("%.2f\n", spent.count());
        UnloadCodecLibraries();
        return 0;
    }
    if (argc != 4 || (mode != "m4a" && mode != "wav")) {
        std::cerr << "usage: quillaphonetix-ffmpeg-convert m4a|wav IN OUT, or load\n";
        return 2;
    }
    int status = 1;
    {
        TComponent owner(nullptr);
        TAudioFileIn* source = mode == "m4a" ? static_cast<TAudioFileIn*>(new TWaveIn(&owner))
                                             : static_cast<TAudioFileIn*>(new TFFmpegIn(&owner));
        source->SetFileName(argv[2]);
        TAudioFileOut* output = mode == "m4a" ? static_cast<TAudioFileOut*>(new TM4AOut(&owner))
                                              : static_cast<TAudioFileOut*>(new TWaveOut(&owner));
        output->SetFileName(argv[3]);
        status = Run(*source, *output);
    }
    UnloadCodecLibraries();
    return status;
}
