// The sample converters on their own, and a whole chain from a WAV source through converters into TWaveOut.
#include "bench_support.h"

#include "converters/audio_converters.h"
#include "wav/audio_wave.h"

namespace {

constexpr double Seconds = 10.0;

// Args: input rate, output rate, channels. The converter reads a buffer source; xRT counts input audio.
void BM_RateConverter(benchmark::State& State) {
    const auto inRate = static_cast<int32_t>(State.range(0));
    const auto outRate = static_cast<int32_t>(State.range(1));
    const auto channels = static_cast<int32_t>(State.range(2));
    const std::vector<uint8_t> pcm = MakeMusicPcm(inRate, channels, Seconds);
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, inRate, channels);
    auto* rate = new TRateConverter(&owner);
    rate->SetOutSampleRate(outRate);
    rate->SetInput(source);
    const TProcessClock clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(DrainInput(*rate));
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_RateConverter)
    ->ArgNames({"from", "to", "channels"})
    ->Args({22050, 44100, 1})
    ->Args({22050, 44100, 2})
    ->Args({44100, 22050, 1})
    ->Args({44100, 22050, 2})
    ->Args({48000, 44100, 1})
    ->Args({48000, 44100, 2})
    ->UseRealTime();

// Args: input channels (2: stereo to mono, 1: mono to stereo).
void BM_MSConverter(benchmark::State& State) {
    const auto channels = static_cast<int32_t>(State.range(0));
    const std::vector<uint8_t> pcm = MakeMusicPcm(44100, channels, Seconds);
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, 44100, channels);
    auto* ms = new TMSConverter(&owner);
    ms->SetInput(source);
    const TProcessClock clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(DrainInput(*ms));
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_MSConverter)->ArgName("channels")->Arg(2)->Arg(1)->UseRealTime();

// Args: input bits (16: to 8 bits, 8: to 16 bits); stereo.
void BM_SampleConverter(benchmark::State& State) {
    const auto bits = static_cast<int32_t>(State.range(0));
    std::vector<uint8_t> pcm = MakeMusicPcm(44100, 2, Seconds);
    if (bits == 8) {
        // The high byte of each sample, made unsigned.
        std::vector<uint8_t> eight(pcm.size() / 2);
        for (size_t i = 0; i < eight.size(); ++i)
            eight[i] = static_cast<uint8_t>(pcm[2 * i + 1] ^ 0x80);
        pcm = std::move(eight);
    }
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, 44100, 2, bits);
    auto* sample = new TSampleConverter(&owner);
    sample->SetInput(source);
    const TProcessClock clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(DrainInput(*sample));
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_SampleConverter)->ArgName("bits")->Arg(16)->Arg(8)->UseRealTime();

// A 22050 Hz stereo WAV file in memory read by TWaveIn, raised to 44100 Hz, mixed to mono, cut to 8 bits
// and written by TWaveOut into a memory stream on its worker thread.
void BM_Chain(benchmark::State& State) {
    const std::vector<uint8_t> pcm = MakeMusicPcm(22050, 2, Seconds);
    TMemoryStream input;
    LoadStream(input, MakePcmWav(pcm, 22050, 2, 16));
    TMemoryStream output;
    TComponent owner(nullptr);
    auto* in = new TWaveIn(&owner);
    in->AssignInputStream(&input);
    auto* rate = new TRateConverter(&owner);
    rate->SetOutSampleRate(44100);
    rate->SetInput(in);
    auto* ms = new TMSConverter(&owner);
    ms->SetInput(rate);
    auto* sample = new TSampleConverter(&owner);
    sample->SetInput(ms);
    auto* out = new TWaveOut(&owner);
    out->SetInput(sample);
    out->AssignOutputStream(&output);
    const TProcessClock clock;
    for (auto _ : State) {
        output.SetSize(0);
        RunOutput(State, *out);
    }
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_Chain)->UseRealTime();

} // namespace
