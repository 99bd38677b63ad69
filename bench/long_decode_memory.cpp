// Peak memory of long MP3 decodes: the MP3 decoder (TMP3ToWav) and the WAV reader's MPEG layer 3 data, over
// 10 and 60 minutes of the same music. Both decode as they read, so the peak must not grow with the length.
#include "bench_support.h"
#include "plain_codec_loops.h"

#include "codecs/mp3_to_wav.h"
#include "platform/main_thread.h"
#include "wav/audio_wave.h"

#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int32_t Rate = 44100;

// 30 s of music at 128 kbit/s; an encoder's stream starts with a frame that owes nothing to the bit
// reservoir, so repeated whole it decodes like one long recording.
const std::vector<uint8_t>& MusicMp3() {
    static const std::vector<uint8_t> mp3 = [] {
        std::vector<uint8_t> bytes;
        PlainLameEncode(MakeMusicPcm(Rate, 2, 30.0), Rate, bytes);
        return bytes;
    }();
    return mp3;
}

// The MP3 repeated for Minutes, behind Head (a WAV header when given), as a file.
std::string LongFile(const std::string& Name, int32_t Minutes, bool InWav) {
    const std::string path = ScratchPath(Name + std::to_string(Minutes) + (InWav ? ".wav" : ".mp3"));
    const std::vector<uint8_t>& block = MusicMp3();
    const int64_t repeats = Minutes * 2;
    const auto data = static_cast<uint32_t>(repeats * static_cast<int64_t>(block.size()));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (InWav) {
        // "fmt " of MPEG layer 3 (18 bytes and 12 extra), "fact" with the PCM frames, then "data".
        std::vector<uint8_t> head;
        auto id = [&head](const char* Id) {
            for (int i = 0; i < 4; ++i)
                head.push_back(static_cast<uint8_t>(Id[i]));
        };
        auto u32 = [&head](uint32_t V) {
            for (int i = 0; i < 4; ++i)
                head.push_back(static_cast<uint8_t>(V >> (8 * i)));
        };
        auto u16 = [&head](uint16_t V) {
            head.push_back(static_cast<uint8_t>(V));
            head.push_back(static_cast<uint8_t>(V >> 8));
        };
        constexpr uint32_t headSize = 12 + 8 + 30 + 12 + 8;
        id("RIFF");
        u32(headSize - 8 + data);
        id("WAVE");
        id("fmt ");
        u32(30);
        u16(85);
        u16(2);
        u32(Rate);
        u32(16000);
        u16(1);
        u16(0);
        u16(12);
        u16(1);
        u32(2);
        u16(417);
        u16(1);
        u16(1393);
        id("fact");
        u32(4);
        u32(static_cast<uint32_t>(int64_t{Minutes} * 60 * Rate));
        id("data");
        u32(data);
        file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    for (int64_t i = 0; i < repeats; ++i)
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    return path;
}

// The process's resident memory now and at its peak since ResetPeak, from the kernel's counters.
int64_t StatusKib(const char* Field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(Field, 0) == 0)
            return std::stoll(line.substr(std::string(Field).size()));
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void SetMemoryCounters(benchmark::State& State, int64_t StartKib, int64_t PcmBytes) {
    const int64_t peak = StatusKib("VmHWM:");
    State.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    State.counters["above_start_MiB"] = static_cast<double>(peak - StartKib) / 1024;
    State.counters["pcm_MiB"] = static_cast<double>(PcmBytes) / (1 << 20);
}

void BM_LongMp3Decode(benchmark::State& State) {
    const auto minutes = static_cast<int32_t>(State.range(0));
    const std::string input = LongFile("long", minutes, false);
    TMP3ToWav decoder(nullptr);
    std::atomic<bool> finished{false};
    decoder.OnDone = [&](TComponent*, bool) {
        finished = true;
        MainThread::Wake();
    };
    decoder.SetInputFile(input);
    // The WAV data goes nowhere: what is measured is what the decode holds.
    decoder.SetOutputFile("/dev/null");
    const int64_t start = StatusKib("VmRSS:");
    for (auto _ : State) {
        ResetPeak();
        finished = false;
        decoder.StartDecoding();
        WaitServingMainThread(finished);
        while (decoder.IsDecoding())
            std::this_thread::yield();
    }
    SetMemoryCounters(State, start, int64_t{minutes} * 60 * Rate * 4);
}
BENCHMARK(BM_LongMp3Decode)->ArgName("minutes")->Arg(10)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LongMp3InWavRead(benchmark::State& State) {
    const auto minutes = static_cast<int32_t>(State.range(0));
    TWaveIn reader(nullptr);
    reader.SetFileName(LongFile("long", minutes, true));
    const int64_t start = StatusKib("VmRSS:");
    int64_t bytes = 0;
    for (auto _ : State) {
        ResetPeak();
        bytes = DrainInput(reader);
    }
    SetMemoryCounters(State, start, bytes);
}
BENCHMARK(BM_LongMp3InWavRead)->ArgName("minutes")->Arg(10)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
