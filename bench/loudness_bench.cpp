// The cost of measuring loudness while converting: WAV -> MP3 and FLAC -> Opus with and without the loudness
// meter right after the source, in alternating rounds, the meter on its own, and its two parts: libebur128's
// integrated loudness and the true peak. The meter measures on a thread of its own: run with --pin=none to
// let it use a free processor, as the program does.
#include "bench_support.h"
#include "plain_codec_loops.h"

#include "codecs/bindings/ebur128_library.h"
#include "codecs/flac_in.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "converters/loudness_meter.h"
#include "converters/true_peak.h"
#include "wav/wave_in.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

constexpr int32_t Rate = 44100;
constexpr double Seconds = 30.0;
constexpr int32_t Rounds = 15;

const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, 2, Seconds);
    return pcm;
}

// A source read from memory, the meter and an output writing into memory; the meter is linked in or
// left out between runs.
template <class TIn, class TOut> class TConversion {
public:
    explicit TConversion(const std::vector<uint8_t>& Image)
        : FIn(new TIn(&FOwner)), FMeter(new TLoudnessMeter(&FOwner)), FOut(new TOut(&FOwner)) {
        LoadStream(FInput, Image);
        FIn->AssignInputStream(&FInput);
        FMeter->SetInput(FIn);
        FOut->SetSuspendWhenIdle(false);
        FOut->AssignOutputStream(&FOutput);
    }
    void Run(benchmark::State& State, bool Metered) {
        FOut->SetInput(Metered ? static_cast<TAudioInput*>(FMeter) : FIn);
        FInput.SetPosition(0);
        FOutput.SetSize(0);
        RunOutput(State, *FOut);
    }

private:
    // The streams outlive the components that read or write them.
    TMemoryStream FInput;
    TMemoryStream FOutput;
    TComponent FOwner{nullptr};
    TIn* FIn;
    TLoudnessMeter* FMeter;
    TOut* FOut;
};

// Each round runs the conversion with and without the meter back to back, the order swapped every round;
// "cost_pct" and "cpu_cost_pct" are the medians of the rounds' extra wall and processor time.
template <class TIn, class TOut>
void BM_MeterCost(benchmark::State& State, const std::vector<uint8_t>* Image) {
    TConversion<TIn, TOut> conversion(*Image);
    std::vector<double> wall;
    std::vector<double> cpu;
    bool meteredFirst = true;
    for (auto _ : State) {
        std::array<double, 2> wallTimes{};
        std::array<double, 2> cpuTimes{};
        for (int side = 0; side < 2; ++side) {
            const bool metered = (side == 0) == meteredFirst;
            const TProcessClock clock;
            const auto start = std::chrono::steady_clock::now();
            conversion.Run(State, metered);
            wallTimes[metered ? 0 : 1] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpuTimes[metered ? 0 : 1] = clock.Seconds();
        }
        wall.push_back(wallTimes[0] / wallTimes[1]);
        cpu.push_back(cpuTimes[0] / cpuTimes[1]);
        meteredFirst = !meteredFirst;
    }
    State.counters["cost_pct"] = (Median(wall) - 1) * 100;
    State.counters["cpu_cost_pct"] = (Median(cpu) - 1) * 100;
}

const bool Registered = [] {
    static const std::vector<uint8_t> wav = MakePcmWav(Music(), Rate, 2, 16);
    static const std::vector<uint8_t> flac = [] {
        std::vector<uint8_t> bytes;
        PlainFlacEncode(Music(), Rate, bytes);
        return bytes;
    }();
    benchmark::RegisterBenchmark("BM_LoudnessMeterCost/WavToMp3", BM_MeterCost<TWaveIn, TMP3Out>, &wav)
        ->Iterations(Rounds)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_LoudnessMeterCost/FlacToOpus", BM_MeterCost<TFLACIn, TOpusOut>, &flac)
        ->Iterations(Rounds)
        ->UseRealTime();
    return true;
}();

// The meter alone over music held in memory.
void BM_LoudnessMeter(benchmark::State& State) {
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, Music(), Rate, 2);
    auto* meter = new TLoudnessMeter(&owner);
    meter->SetInput(source);
    const TProcessClock clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(DrainInput(*meter));
    SetAudioCounters(State, static_cast<int64_t>(Music().size()), Seconds, clock);
}
BENCHMARK(BM_LoudnessMeter)->UseRealTime();

// The music as interleaved floats, as the meter hands it to its parts.
const std::vector<float>& MusicFloats() {
    static const std::vector<float> floats = [] {
        std::vector<float> samples(Music().size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                static_cast<float>(static_cast<int16_t>(Music()[2 * i] | Music()[2 * i + 1] << 8)) / 32768.0f;
        return samples;
    }();
    return floats;
}

// The meter's chunks: as many frames as its work buffer holds 16-bit stereo.
constexpr int32_t ChunkFrames = 8192;

// libebur128's integrated loudness alone (EBUR128_MODE_I): the least the meter can cost.
void BM_LoudnessPartEbur128(benchmark::State& State) {
    CheckEbur128Library();
    const std::vector<float>& samples = MusicFloats();
    const auto frames = static_cast<int32_t>(samples.size() / 2);
    const TProcessClock clock;
    for (auto _ : State) {
        ebur128_state* state = Ebur128::ebur128_init(2, Rate, EBUR128_MODE_I);
        for (int32_t at = 0; at < frames; at += ChunkFrames)
            Ebur128::ebur128_add_frames_float(state, samples.data() + 2 * static_cast<size_t>(at),
                                              static_cast<size_t>(std::min(ChunkFrames, frames - at)));
        double lufs = 0;
        Ebur128::ebur128_loudness_global(state, &lufs);
        benchmark::DoNotOptimize(lufs);
        Ebur128::ebur128_destroy(&state);
    }
    SetAudioCounters(State, static_cast<int64_t>(Music().size()), Seconds, clock);
}
BENCHMARK(BM_LoudnessPartEbur128)->UseRealTime();

void BM_LoudnessPartTruePeak(benchmark::State& State) {
    const std::vector<float>& samples = MusicFloats();
    const auto frames = static_cast<int32_t>(samples.size() / 2);
    const TProcessClock clock;
    for (auto _ : State) {
        TTruePeak peak;
        peak.Reset(2, Rate);
        for (int32_t at = 0; at < frames; at += ChunkFrames)
            peak.Add(samples.data() + 2 * static_cast<size_t>(at), std::min(ChunkFrames, frames - at));
        benchmark::DoNotOptimize(peak.Finish());
    }
    SetAudioCounters(State, static_cast<int64_t>(Music().size()), Seconds, clock);
}
BENCHMARK(BM_LoudnessPartTruePeak)->UseRealTime();

} // namespace
