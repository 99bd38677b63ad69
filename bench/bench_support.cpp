/*
 * Builds the input, drives the component under test and turns the measured time into counters.
 * Fixed seeds keep the generated bytes repeatable. A pull component is read by DrainInput on the
 * calling thread; an output is started by RunOutput, whose handlers report the end through an
 * atomic flag while WaitServingMainThread keeps the main thread's queue moving. A TProcessClock
 * made before the benchmark loop is read by SetAudioCounters after it. Benchmarks that need real
 * files get their paths from one scratch folder that lives until the program exits.
 */
#include "bench_support.h"

#include "platform/main_thread.h"
#include "wav/riff_chunks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace {

// A small, fast, repeatable generator: the same audio on every run and every machine.
struct TRandom {
    uint32_t State;
    uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined and part of the
        // sequence.
        State = State * 1664525u + 1013904223u;
        return State;
    }
    // Uniform in [-1, 1).
    double Signed() { return static_cast<int32_t>(Next()) / 2147483648.0; }
};

// Id must supply at least four characters, hence the trailing space in "fmt "; no terminator is
// written. The pointer for the size is formed after the resize, which may move the storage.
void PutTag(std::vector<uint8_t>& Out, const char* Id, uint32_t Size) {
    Out.insert(Out.end(), Id, Id + 4);
    const size_t at = Out.size();
    Out.resize(at + 4);
    PutLE32(Out.data() + at, Size);
}

void Put16(std::vector<uint8_t>& Out, uint16_t Value) {
    const size_t at = Out.size();
    Out.resize(at + 2);
    PutLE16(Out.data() + at, Value);
}

void Put32(std::vector<uint8_t>& Out, uint32_t Value) {
    const size_t at = Out.size();
    Out.resize(at + 4);
    PutLE32(Out.data() + at, Value);
}

// The position in this table matters: a block's predictor byte is an index into it.
constexpr std::array<std::array<int16_t, 2>, 7> MsStandardCoefs{
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

} // namespace

std::vector<uint8_t> MakeMusicPcm(int32_t SampleRate, int32_t Channels, double Seconds) {
    const auto frames = static_cast<int64_t>(Seconds * SampleRate);
    std::vector<uint8_t> pcm(static_cast<size_t>(frames * Channels * 2));
    constexpr std::array<double, 5> partials{220.0, 330.0, 440.0, 659.3, 1318.5};
    constexpr std::array<double, 5> levels{0.30, 0.18, 0.14, 0.08, 0.04};
    TRandom random{12345};
    const double twoPi = 2.0 * std::numbers::pi;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        for (int32_t c = 0; c < Channels; ++c) {
            double value = 0.02 * random.Signed();
            for (size_t p = 0; p < partials.size(); ++p) {
                const double vibrato = 0.004 * std::sin(twoPi * (5.0 + p + c) * t);
                const double drift = 1.0 + 0.002 * c + 0.01 * std::sin(twoPi * 0.1 * t);
                // The amplitude swells, so the encoder sees changing loudness.
                const double swell = 0.6 + 0.4 * std::sin(twoPi * (0.5 + 0.2 * p) * t + c);
                value += levels[p] * swell * std::sin(twoPi * partials[p] * drift * t * (1.0 + vibrato));
            }
            // The levels add up to 0.74 and the swell peaks at 1.0, so with the noise the value
            // stays within about 0.76. The clamp keeps the conversion to int16_t defined if the
            // levels are raised, since an out-of-range double has no defined result.
            const auto sample = static_cast<int16_t>(std::clamp(value, -1.0, 1.0) * 32000.0);
            PutLE16(pcm.data() + (i * Channels + c) * 2, static_cast<uint16_t>(sample));
        }
    }
    return pcm;
}

std::vector<uint8_t> MakePcmWav(const std::vector<uint8_t>& Pcm, int32_t SampleRate, int32_t Channels,
                                int32_t BitsPerSample) {
    std::vector<uint8_t> wav;
    wav.reserve(Pcm.size() + 44);
    const auto dataSize = static_cast<uint32_t>(Pcm.size());
    const auto blockAlign = static_cast<uint16_t>(Channels * BitsPerSample / 8);
    // A RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36.
    PutTag(wav, "RIFF", dataSize + 36);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E'});
    PutTag(wav, "fmt ", 16);
    Put16(wav, 1);
    Put16(wav, static_cast<uint16_t>(Channels));
    Put32(wav, static_cast<uint32_t>(SampleRate));
    Put32(wav, static_cast<uint32_t>(SampleRate) * blockAlign);
    Put16(wav, blockAlign);
    Put16(wav, static_cast<uint16_t>(BitsPerSample));
    PutTag(wav, "data", dataSize);
    wav.insert(wav.end(), Pcm.begin(), Pcm.end());
    return wav;
}

std::vector<uint8_t> MakeMsAdpcmWav(int32_t SampleRate, int32_t Channels, double Seconds) {
    // The block sizes common encoders choose: 512 bytes per channel at 44100 Hz.
    const int32_t blockAlign = 512 * Channels;
    const int32_t header = 7 * Channels;
    // A code byte holds two samples, and the block header carries two more per channel. Stereo:
    // (1024 - 14) * 2 / 2 + 2 = 1012, and mono gives the same.
    const int32_t samplesPerBlock = (blockAlign - header) * 2 / Channels + 2;
    // Rounded up to whole blocks, so the audio can be longer than asked: one second at 44100 Hz is
    // 43.6 blocks, hence 44 blocks and 44528 frames.
    const auto blocks = static_cast<int32_t>(std::ceil(Seconds * SampleRate / samplesPerBlock));
    const auto frames = static_cast<uint32_t>(blocks * samplesPerBlock);

    std::vector<uint8_t> wav;
    const auto dataSize = static_cast<uint32_t>(blocks * blockAlign);
    // 18 bytes up to and including the extension size, 2 for samples per block, 2 for the pair
    // count and 4 per pair: 50 in all, of which 32 are the extension.
    const uint32_t fmtSize = 22 + 4 * MsStandardCoefs.size();
    PutTag(wav, "RIFF", 4 + 8 + fmtSize + 12 + 8 + dataSize);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E'});
    PutTag(wav, "fmt ", fmtSize);
    Put16(wav, 2);
    Put16(wav, static_cast<uint16_t>(Channels));
    Put32(wav, static_cast<uint32_t>(SampleRate));
    // Multiplied in 64 bits before dividing, which keeps the precision: 44100 * 1024 / 1012 gives
    // 44622 bytes per second.
    Put32(wav, static_cast<uint32_t>(static_cast<int64_t>(SampleRate) * blockAlign / samplesPerBlock));
    Put16(wav, static_cast<uint16_t>(blockAlign));
    Put16(wav, 4);
    Put16(wav, static_cast<uint16_t>(fmtSize - 18));
    Put16(wav, static_cast<uint16_t>(samplesPerBlock));
    Put16(wav, static_cast<uint16_t>(MsStandardCoefs.size()));
    for (const auto& pair : MsStandardCoefs) {
        Put16(wav, static_cast<uint16_t>(pair[0]));
        Put16(wav, static_cast<uint16_t>(pair[1]));
    }
    PutTag(wav, "fact", 4);
    Put32(wav, frames);
    PutTag(wav, "data", dataSize);
    TRandom random{777};
    // Each pass must append exactly blockAlign bytes, 7 per channel of header and then the codes,
    // or the sizes already written above no longer match.
    for (int32_t b = 0; b < blocks; ++b) {
        // Per channel: predictor index, then delta, first and second sample, each field for all channels.
        for (int32_t c = 0; c < Channels; ++c)
            wav.push_back(static_cast<uint8_t>(random.Next() % MsStandardCoefs.size()));
        for (int32_t c = 0; c < Channels; ++c)
            Put16(wav, static_cast<uint16_t>(16 + random.Next() % 256));
        for (int32_t s = 0; s < 2 * Channels; ++s)
            Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(random.Signed() * 8000)));
        // The top byte is taken because the low bits of this kind of generator repeat after short
        // periods.
        for (int32_t i = header; i < blockAlign; ++i)
            wav.push_back(static_cast<uint8_t>(random.Next() >> 24));
    }
    return wav;
}

// Emptied first so that a shorter image leaves no tail of an earlier one. The length is passed as
// int32_t, so Bytes must stay below 2 GiB.
void LoadStream(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes) {
    Stream.SetSize(0);
    Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream.SetPosition(0);
}

// FPcm is a reference, not a copy: the caller's vector must outlive the source and stay unchanged
// while it is read.
TBufferSource::TBufferSource(TComponent* AOwner, const std::vector<uint8_t>& Pcm, int32_t SampleRate,
                             int32_t Channels, int32_t BitsPerSample)
    : TAudioInput(AOwner), FPcm(Pcm), FRate(SampleRate), FChannels(Channels), FBits(BitsPerSample) {}

int32_t TBufferSource::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    const int64_t position = Position();
    const auto count = static_cast<int32_t>(std::min<int64_t>(BufferSize, Size() - position));
    // Covers both the end of the data and a BufferSize of zero. A 40000-byte buffer read in pieces
    // of 16384 gives 16384, 16384, 7232 and then 0.
    if (count <= 0)
        return 0;
    std::memcpy(Buffer, FPcm.data() + position, static_cast<size_t>(count));
    FPosition.store(position + count, std::memory_order_relaxed);
    return count;
}

// Rewinding here lets one source serve every iteration. It also sets the size that ReadData counts
// against, so it has to come first.
void TBufferSource::BeginReading() {
    FPosition = 0;
    FSize = static_cast<int32_t>(FPcm.size());
    FBusy = true;
}

void TBufferSource::EndReading() {
    FBusy = false;
}

int64_t DrainInput(TAudioInput& Input, int32_t PieceSize) {
    // Kept between calls so that repeated iterations don't time an allocation; calls must
    // therefore not overlap on several threads.
    static std::vector<uint8_t> buffer;
    buffer.resize(static_cast<size_t>(PieceSize));
    Input.BeginReading();
    int64_t total = 0;
    while (const int32_t n = Input.ReadData(buffer.data(), PieceSize))
        total += n;
    Input.EndReading();
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

void WaitServingMainThread(const std::atomic<bool>& Finished) {
    while (!Finished) {
        MainThread::ProcessMessages();
        // Checked again because a handler run by ProcessMessages may have just set the flag;
        // waiting then could add up to 100 ms to the measured time.
        if (!Finished)
            MainThread::WaitForMessages(std::chrono::milliseconds(100));
    }
    // Calls queued together with the finish are served too.
    MainThread::ProcessMessages();
}

void RunOutput(benchmark::State& State, TAudioOutput& Output) {
    std::atomic<bool> finished{false};
    std::string error;
    Output.OnDone = [&](TComponent*) { finished = true; };
    // Runs on the worker thread.
    Output.OnThreadException = [&](TComponent*, const std::exception& E) {
        // The text is stored before the flag, so the main thread sees it complete once it sees the
        // flag set.
        error = E.what();
        finished = true;
        MainThread::Wake();
    };
    Output.StartOutput();
    WaitServingMainThread(finished);
    // Both handlers capture locals of this function by reference and must not stay attached after
    // it returns.
    Output.OnDone = nullptr;
    Output.OnThreadException = nullptr;
    if (!error.empty())
        State.SkipWithError(error.c_str());
}

// FStart has to be zero for the first call of Seconds, which then yields the raw clock reading
// that becomes the base.
TProcessClock::TProcessClock() : FStart(0) {
    FStart = Seconds();
}

double TProcessClock::Seconds() const {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - FStart;
}

// Values is a copy, so sorting leaves the caller's order alone. {3, 1, 2} gives 2 and {4, 1, 3, 2}
// gives 2.5.
double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n == 0 ? 0 : n % 2 == 1 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

void SetAudioCounters(benchmark::State& State, int64_t PcmBytes, double AudioSeconds,
                      const TProcessClock& Clock) {
    // Read first, so that preparing the counters isn't charged to the benchmark.
    const double cpu = Clock.Seconds();
    const auto iterations = static_cast<int64_t>(State.iterations());
    State.SetBytesProcessed(PcmBytes * iterations);
    // A rate counter is divided by the elapsed time: 20 iterations of 10 s of audio in 4 s give
    // 50.
    State.counters["xRT"] =
        benchmark::Counter(AudioSeconds * static_cast<double>(iterations), benchmark::Counter::kIsRate);
    State.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

namespace {

struct TScratchFolder {
    std::filesystem::path Path;
    TScratchFolder() {
        // Shared memory is preferred where it exists, which keeps disk speed out of the timings.
        const char* shm = "/dev/shm";
        std::string pattern =
            (std::filesystem::is_directory(shm) ? std::string(shm)
                                                : std::filesystem::temp_directory_path().string()) +
            "/qpx-bench-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern holds the real name only afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        Path = pattern;
    }
    ~TScratchFolder() {
        // The overload with an error code reports failure without throwing, which would end the
        // program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

} // namespace

std::string ScratchPath(const std::string& Name) {
    // Created on the first call and removed with its contents at program exit. If creation throws,
    // the next call tries again.
    static TScratchFolder folder;
    return (folder.Path / Name).string();
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // Also catches a failed open, since writing to a stream in that state leaves it failed.
    if (!file)
        throw std::runtime_error("cannot write " + Path);
}
