// WAV reading and writing through memory streams: PCM, IMA ADPCM encoding, IMA and Microsoft ADPCM decoding.
#include "bench_support.h"

#include "wav/audio_wave.h"

namespace {

// Rate and Seconds fix the amount of work: 16-bit mono comes to 44100 * 2 * 10 = 882000 bytes of
// PCM an iteration, stereo to twice that.
constexpr int32_t Rate = 44100;
constexpr double Seconds = 10.0;

// Args: channels.
void BM_WavRead_PCM(benchmark::State& State) {
    const auto channels = static_cast<int32_t>(State.range(0));
    const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, channels, Seconds);
    TMemoryStream stream;
    LoadStream(stream, MakePcmWav(pcm, Rate, channels, 16));
    // Declared after the stream, so it is destroyed before it, while the memory the reader was
    // given still exists.
    TComponent owner(nullptr);
    auto* in = new TWaveIn(&owner);
    in->AssignInputStream(&stream);
    // The clock starts after the signal has been made and loaded, which keeps the setup out of its
    // span. One reader and one loaded stream serve every iteration.
    const TProcessClock clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(DrainInput(*in));
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_WavRead_PCM)->ArgName("channels")->Arg(1)->Arg(2)->UseRealTime();

// Args: channels, WAV type (wtPCM or wtDVIADPCM).
void BM_WavWrite(benchmark::State& State) {
    const auto channels = static_cast<int32_t>(State.range(0));
    const auto type = static_cast<TWavType>(State.range(1));
    const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, channels, Seconds);
    TMemoryStream stream;
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, Rate, channels);
    auto* out = new TWaveOut(&owner);
    out->SetWavType(type);
    out->SetInput(source);
    out->AssignOutputStream(&stream);
    const TProcessClock clock;
    for (auto _ : State) {
        // Emptied inside the loop, so that each run writes a whole new file instead of adding to
        // the one before.
        stream.SetSize(0);
        RunOutput(State, *out);
    }
    // Counts the PCM going in, not the bytes written, which keeps the PCM and ADPCM rows
    // comparable.
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), Seconds, clock);
}
BENCHMARK(BM_WavWrite)
    ->ArgNames({"channels", "type"})
    ->Args({1, wtPCM})
    ->Args({2, wtPCM})
    ->Args({1, wtDVIADPCM})
    ->Args({2, wtDVIADPCM})
    ->UseRealTime();

// An IMA ADPCM file made by our own writer.
std::vector<uint8_t> MakeImaWav(int32_t Channels) {
    const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, Channels, Seconds);
    TMemoryStream stream;
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, Rate, Channels);
    auto* out = new TWaveOut(&owner);
    out->SetWavType(wtDVIADPCM);
    out->SetInput(source);
    out->AssignOutputStream(&stream);
    std::atomic<bool> finished{false};
    // The handler has to be in place before StartOutput, or a short run could end without setting
    // the flag that the wait below depends on.
    out->OnDone = [&](TComponent*) { finished = true; };
    out->StartOutput();
    WaitServingMainThread(finished);
    // Copies the file out while the stream still exists; the vector shares nothing with it.
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// Args: channels, WAV type (wtDVIADPCM or wtMSADPCM).
void BM_WavRead_ADPCM(benchmark::State& State) {
    const auto channels = static_cast<int32_t>(State.range(0));
    const auto type = static_cast<TWavType>(State.range(1));
    TMemoryStream stream;
    LoadStream(stream, type == wtDVIADPCM ? MakeImaWav(channels) : MakeMsAdpcmWav(Rate, channels, Seconds));
    TComponent owner(nullptr);
    auto* in = new TWaveIn(&owner);
    in->AssignInputStream(&stream);
    int64_t bytes = 0;
    const TProcessClock clock;
    for (auto _ : State)
        bytes = DrainInput(*in);
    if (bytes == 0)
        State.SkipWithError("the ADPCM file delivered no data");
    // The duration comes from the bytes delivered, since ADPCM blocks need not add up to exactly
    // Seconds. For stereo, 1764000 bytes / (2 * 2 * 44100) gives 10 s.
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (2.0 * channels * Rate), clock);
}
BENCHMARK(BM_WavRead_ADPCM)
    ->ArgNames({"channels", "type"})
    ->Args({1, wtDVIADPCM})
    ->Args({2, wtDVIADPCM})
    ->Args({1, wtMSADPCM})
    ->Args({2, wtMSADPCM})
    ->UseRealTime();

} // namespace
