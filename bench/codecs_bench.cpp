// The codec components against plain loops over the same library calls: MP3 and Ogg Vorbis encoding,
// MP3 decoding and Ogg Vorbis decoding. Each pair runs with repetitions, interleaved with the others, and
// the ratio table at the end compares their medians.
#include "bench_support.h"
#include "plain_codec_loops.h"

#include "codecs/audio_vorbis.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "platform/main_thread.h"

#include <algorithm>
#include <thread>

namespace {

constexpr int32_t Rate = 44100;
constexpr double EncodeSeconds = 10.0;
constexpr double DecodeSeconds = 30.0;

// Repetitions taken in turns with the other pairs (see main), the median and the best reported.
void Compared(benchmark::internal::Benchmark* B) {
    B->UseRealTime()->Repetitions(9)->ReportAggregatesOnly()->ComputeStatistics(
        "min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); });
}

const std::vector<uint8_t>& EncoderInput() {
    static const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, 2, EncodeSeconds);
    return pcm;
}

const std::vector<uint8_t>& DecoderMusic() {
    static const std::vector<uint8_t> pcm = MakeMusicPcm(Rate, 2, DecodeSeconds);
    return pcm;
}

// 128 kbit/s MP3 of the decoder's music, in a file since TMP3ToWav reads a file name.
const std::string& Mp3File() {
    static const std::string path = [] {
        std::vector<uint8_t> mp3;
        PlainLameEncode(DecoderMusic(), Rate, mp3);
        const std::string file = ScratchPath("music.mp3");
        WriteFile(file, mp3);
        return file;
    }();
    return path;
}

const std::vector<uint8_t>& OggImage() {
    static const std::vector<uint8_t> ogg = [] {
        std::vector<uint8_t> bytes;
        PlainVorbisEncode(DecoderMusic(), Rate, 0.2f, bytes);
        return bytes;
    }();
    return ogg;
}

void BM_MP3Encode_TMP3Out(benchmark::State& State) {
    const std::vector<uint8_t>& pcm = EncoderInput();
    TMemoryStream stream;
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, Rate, 2);
    auto* out = new TMP3Out(&owner);
    out->SetInput(source);
    out->AssignOutputStream(&stream);
    const TProcessClock clock;
    for (auto _ : State) {
        stream.SetSize(0);
        RunOutput(State, *out);
    }
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), EncodeSeconds, clock);
}
BENCHMARK(BM_MP3Encode_TMP3Out)->Apply(Compared);

void BM_MP3Encode_PlainLame(benchmark::State& State) {
    const std::vector<uint8_t>& pcm = EncoderInput();
    std::vector<uint8_t> mp3;
    const TProcessClock clock;
    for (auto _ : State)
        PlainLameEncode(pcm, Rate, mp3);
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), EncodeSeconds, clock);
}
BENCHMARK(BM_MP3Encode_PlainLame)->Apply(Compared);

void BM_VorbisEncode_TVorbisOut(benchmark::State& State) {
    const std::vector<uint8_t>& pcm = EncoderInput();
    TMemoryStream stream;
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, Rate, 2);
    auto* out = new TVorbisOut(&owner);
    // As the window sets it: the worker waits between runs instead of suspending.
    out->SetSuspendWhenIdle(false);
    out->SetInput(source);
    out->AssignOutputStream(&stream);
    const TProcessClock clock;
    for (auto _ : State) {
        stream.SetSize(0);
        out->SetCompression(0.2f);
        RunOutput(State, *out);
    }
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), EncodeSeconds, clock);
}
BENCHMARK(BM_VorbisEncode_TVorbisOut)->Apply(Compared);

void BM_VorbisEncode_PlainLibvorbis(benchmark::State& State) {
    const std::vector<uint8_t>& pcm = EncoderInput();
    std::vector<uint8_t> ogg;
    const TProcessClock clock;
    for (auto _ : State)
        PlainVorbisEncode(pcm, Rate, 0.2f, ogg);
    SetAudioCounters(State, static_cast<int64_t>(pcm.size()), EncodeSeconds, clock);
}
BENCHMARK(BM_VorbisEncode_PlainLibvorbis)->Apply(Compared);

void BM_MP3Decode_TMP3ToWav(benchmark::State& State) {
    const std::string& file = Mp3File();
    TMemoryStream stream;
    TComponent owner(nullptr);
    auto* decoder = new TMP3ToWav(&owner);
    decoder->SetInputFile(file);
    decoder->AssignOutputStream(&stream);
    std::atomic<bool> finished{false};
    bool success = false;
    // Both run on the decoding thread.
    decoder->OnDone = [&](TComponent*, bool Success) {
        success = Success;
        finished = true;
        MainThread::Wake();
    };
    const TProcessClock clock;
    for (auto _ : State) {
        finished = false;
        decoder->StartDecoding();
        WaitServingMainThread(finished);
        // The thread ends right after its OnDone; the next start needs it ended.
        while (decoder->IsDecoding())
            std::this_thread::yield();
    }
    if (!success)
        State.SkipWithError("the MP3 decoder reported a failure");
    const int64_t bytes = stream.Size() - WavHeaderSize;
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (4.0 * Rate), clock);
}
BENCHMARK(BM_MP3Decode_TMP3ToWav)->Apply(Compared);

void BM_MP3Decode_PlainLibmad(benchmark::State& State) {
    const std::string& file = Mp3File();
    std::vector<uint8_t> wav;
    int64_t bytes = 0;
    const TProcessClock clock;
    for (auto _ : State)
        bytes = PlainMadDecode(file, wav);
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (4.0 * Rate), clock);
}
BENCHMARK(BM_MP3Decode_PlainLibmad)->Apply(Compared);

void BM_VorbisDecode_TVorbisIn(benchmark::State& State) {
    TMemoryStream stream;
    LoadStream(stream, OggImage());
    TComponent owner(nullptr);
    auto* in = new TVorbisIn(&owner);
    in->AssignInputStream(&stream);
    int64_t bytes = 0;
    const TProcessClock clock;
    for (auto _ : State)
        bytes = DrainInput(*in);
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (4.0 * Rate), clock);
}
BENCHMARK(BM_VorbisDecode_TVorbisIn)->Apply(Compared);

void BM_VorbisDecode_PlainOvRead(benchmark::State& State) {
    const std::vector<uint8_t>& ogg = OggImage();
    int64_t bytes = 0;
    const TProcessClock clock;
    for (auto _ : State)
        bytes = PlainOvRead(ogg, 8192);
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (4.0 * Rate), clock);
}
BENCHMARK(BM_VorbisDecode_PlainOvRead)->Apply(Compared);

} // namespace
