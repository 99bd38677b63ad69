// The codec components against plain loops over the same library calls: MP3, Ogg Vorbis, FLAC and Opus
// encoding and decoding. Each pair is measured three ways: the component alone, the plain
// loop alone, and both in alternation, which gives the ratio of each round's two runs.
#include "bench_support.h"
#include "plain_codec_loops.h"

#include "codecs/audio_vorbis.h"
#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "platform/main_thread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int32_t Rate = 44100;
constexpr double EncodeSeconds = 10.0;
constexpr double DecodeSeconds = 30.0;
// Rounds of the alternating comparison; the median round ratio is reported.
constexpr int32_t PairedRounds = 15;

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

const std::vector<uint8_t>& FlacImage() {
    static const std::vector<uint8_t> flac = [] {
        std::vector<uint8_t> bytes;
        PlainFlacEncode(DecoderMusic(), Rate, bytes);
        return bytes;
    }();
    return flac;
}

const std::vector<uint8_t>& OpusImage() {
    static const std::vector<uint8_t> opus = [] {
        std::vector<uint8_t> bytes;
        PlainOpusEncode(DecoderMusic(), Rate, bytes);
        return bytes;
    }();
    return opus;
}

// Each pair: the component and the plain loop set up once, one run of either, and the PCM bytes that the
// last run moved.

class TMP3Encoding {
public:
    TMP3Encoding() : FOut(new TMP3Out(&FOwner)) {
        FOut->SetInput(new TBufferSource(&FOwner, EncoderInput(), Rate, 2));
        FOut->AssignOutputStream(&FStream);
    }
    void Component(benchmark::State& State) {
        FStream.SetSize(0);
        RunOutput(State, *FOut);
    }
    void Plain() { PlainLameEncode(EncoderInput(), Rate, FMp3); }
    int64_t PcmBytes() const { return static_cast<int64_t>(EncoderInput().size()); }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TMP3Out* FOut;
    std::vector<uint8_t> FMp3;
};

class TVorbisEncoding {
public:
    TVorbisEncoding() : FOut(new TVorbisOut(&FOwner)) {
        // As the window sets it: the worker waits between runs instead of suspending.
        FOut->SetSuspendWhenIdle(false);
        FOut->SetInput(new TBufferSource(&FOwner, EncoderInput(), Rate, 2));
        FOut->AssignOutputStream(&FStream);
        FOut->SetCompression(0.2f);
    }
    void Component(benchmark::State& State) {
        FStream.SetSize(0);
        RunOutput(State, *FOut);
    }
    void Plain() { PlainVorbisEncode(EncoderInput(), Rate, 0.2f, FOgg); }
    int64_t PcmBytes() const { return static_cast<int64_t>(EncoderInput().size()); }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TVorbisOut* FOut;
    std::vector<uint8_t> FOgg;
};

class TMP3Decoding {
public:
    TMP3Decoding() : FDecoder(new TMP3ToWav(&FOwner)) {
        FDecoder->SetInputFile(Mp3File());
        FDecoder->AssignOutputStream(&FStream);
        // Runs on the decoding thread.
        FDecoder->OnDone = [this](TComponent*, bool Success) {
            FSuccess = Success;
            FFinished = true;
            MainThread::Wake();
        };
    }
    void Component(benchmark::State& State) {
        FFinished = false;
        FDecoder->StartDecoding();
        WaitServingMainThread(FFinished);
        // The thread ends right after its OnDone; the next start needs it ended.
        while (FDecoder->IsDecoding())
            std::this_thread::yield();
        if (!FSuccess)
            State.SkipWithError("the MP3 decoder reported a failure");
    }
    void Plain() { FPlainBytes = PlainMadDecode(Mp3File(), FWav); }
    // Of whichever side ran.
    int64_t PcmBytes() { return FStream.Size() > 0 ? FStream.Size() - WavHeaderSize : FPlainBytes; }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TMP3ToWav* FDecoder;
    std::atomic<bool> FFinished{false};
    bool FSuccess = false;
    std::vector<uint8_t> FWav;
    int64_t FPlainBytes = 0;
};

class TVorbisDecoding {
public:
    TVorbisDecoding() : FIn(new TVorbisIn(&FOwner)) {
        LoadStream(FStream, OggImage());
        FIn->AssignInputStream(&FStream);
    }
    void Component(benchmark::State&) { FBytes = DrainInput(*FIn); }
    void Plain() { FBytes = PlainOvRead(OggImage(), 8192); }
    int64_t PcmBytes() const { return FBytes; }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TVorbisIn* FIn;
    int64_t FBytes = 0;
};

// FLAC and Opus encoding with the defaults the window shows: level 5; 128 kbit/s VBR.
template <class TOut, void (*PlainEncode)(const std::vector<uint8_t>&, int32_t, std::vector<uint8_t>&)>
class TFileOutEncoding {
public:
    TFileOutEncoding() : FOut(new TOut(&FOwner)) {
        FOut->SetSuspendWhenIdle(false);
        FOut->SetInput(new TBufferSource(&FOwner, EncoderInput(), Rate, 2));
        FOut->AssignOutputStream(&FStream);
    }
    void Component(benchmark::State& State) {
        FStream.SetSize(0);
        RunOutput(State, *FOut);
    }
    void Plain() { PlainEncode(EncoderInput(), Rate, FBytes); }
    int64_t PcmBytes() const { return static_cast<int64_t>(EncoderInput().size()); }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TOut* FOut;
    std::vector<uint8_t> FBytes;
};

using TFlacEncoding = TFileOutEncoding<TFLACOut, PlainFlacEncode>;
using TOpusEncoding = TFileOutEncoding<TOpusOut, PlainOpusEncode>;

template <class TIn, const std::vector<uint8_t>& (*Image)(),
          int64_t (*PlainDecode)(const std::vector<uint8_t>&)>
class TFileInDecoding {
public:
    TFileInDecoding() : FIn(new TIn(&FOwner)) {
        LoadStream(FStream, Image());
        FIn->AssignInputStream(&FStream);
    }
    void Component(benchmark::State&) { FBytes = DrainInput(*FIn); }
    void Plain() { FBytes = PlainDecode(Image()); }
    int64_t PcmBytes() const { return FBytes; }

private:
    // The stream outlives the components that write or read it.
    TMemoryStream FStream;
    TComponent FOwner{nullptr};
    TIn* FIn;
    int64_t FBytes = 0;
};

using TFlacDecoding = TFileInDecoding<TFLACIn, FlacImage, PlainFlacDecode>;
using TOpusDecoding = TFileInDecoding<TOpusIn, OpusImage, PlainOpRead>;

template <class TPair>
void SetPairCounters(benchmark::State& State, TPair& Pair, const TProcessClock& Clock) {
    const int64_t bytes = Pair.PcmBytes();
    SetAudioCounters(State, bytes, static_cast<double>(bytes) / (4.0 * Rate), Clock);
}

template <class TPair> void BM_Component(benchmark::State& State) {
    TPair pair;
    const TProcessClock clock;
    for (auto _ : State)
        pair.Component(State);
    SetPairCounters(State, pair, clock);
}

template <class TPair> void BM_Plain(benchmark::State& State) {
    TPair pair;
    const TProcessClock clock;
    for (auto _ : State)
        pair.Plain();
    SetPairCounters(State, pair, clock);
}

// Each round runs both sides back to back, the order swapped every round, so that the two runs of a ratio
// met the same state of a shared machine; "ratio" (wall time) and "cpu_ratio" (processor time) are the
// medians of the rounds' component / plain ratios.
template <class TPair> void BM_Paired(benchmark::State& State) {
    TPair pair;
    std::vector<double> wall;
    std::vector<double> cpu;
    bool componentFirst = true;
    for (auto _ : State) {
        std::array<double, 2> wallTimes{};
        std::array<double, 2> cpuTimes{};
        for (int side = 0; side < 2; ++side) {
            const bool component = (side == 0) == componentFirst;
            const TProcessClock clock;
            const auto start = std::chrono::steady_clock::now();
            if (component)
                pair.Component(State);
            else
                pair.Plain();
            wallTimes[component ? 0 : 1] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpuTimes[component ? 0 : 1] = clock.Seconds();
        }
        wall.push_back(wallTimes[0] / wallTimes[1]);
        cpu.push_back(cpuTimes[0] / cpuTimes[1]);
        componentFirst = !componentFirst;
    }
    State.counters["ratio"] = Median(wall);
    State.counters["cpu_ratio"] = Median(cpu);
}

template <class TPair>
void RegisterPair(const std::string& Task, const std::string& Component, const std::string& Plain) {
    benchmark::RegisterBenchmark(("BM_" + Task + "/" + Component).c_str(), BM_Component<TPair>)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_" + Task + "/" + Plain).c_str(), BM_Plain<TPair>)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_" + Task + "/" + Component + "_vs_" + Plain).c_str(), BM_Paired<TPair>)
        ->Iterations(PairedRounds)
        ->UseRealTime();
}

const bool Registered = [] {
    RegisterPair<TMP3Encoding>("MP3Encode", "TMP3Out", "PlainLame");
    RegisterPair<TVorbisEncoding>("VorbisEncode", "TVorbisOut", "PlainLibvorbis");
    RegisterPair<TMP3Decoding>("MP3Decode", "TMP3ToWav", "PlainLibmad");
    RegisterPair<TVorbisDecoding>("VorbisDecode", "TVorbisIn", "PlainOvRead");
    RegisterPair<TFlacEncoding>("FlacEncode", "TFLACOut", "PlainLibFLAC");
    RegisterPair<TOpusEncoding>("OpusEncode", "TOpusOut", "PlainLibopusenc");
    RegisterPair<TFlacDecoding>("FlacDecode", "TFLACIn", "PlainLibFLAC");
    RegisterPair<TOpusDecoding>("OpusDecode", "TOpusIn", "PlainOpRead");
    return true;
}();

} // namespace
