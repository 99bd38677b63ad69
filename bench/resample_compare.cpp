// quillaphonetix-resample-compare: the rate converter's quality and speed side by side with SoX's default
// resampling (`sox in.wav -r RATE out.wav`), for every source rate to every rate of the WAV target, mono and
// stereo. Quality from spectra of tones at -6 dBFS (the worst spur, what a tone above the new Nyquist
// frequency leaves) and of a multi-tone pass-band signal; speed from WAV file to WAV file on one processor.
//
//   quillaphonetix-resample-compare [RUNS [FROM TO]]   (RUNS timed runs per side and conversion, default 3;
//                                                       FROM and TO: only that conversion)
#include "bench_support.h"

#include "converters/rate_converter.h"
#include "platform/main_thread.h"
#include "wav/audio_wave.h"

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The window's converter: the width and window it is created with.
constexpr int32_t KernelWidth = 128;
constexpr TFilterWindowType Window = fwKaiser;

// Output frames analysed; every tone completes a whole number of cycles in them.
constexpr int32_t AnalysisFrames = 16384;
// Output frames before and after the analysed ones, well beyond either filter's reach.
constexpr int32_t Margin = 4096;
constexpr double ToneLevel = 0.5; // -6 dBFS
constexpr double FullScale = 32768.0;

const int32_t SourceRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000};
// The "Sampling frequency" group of the WAV target.
const int32_t TargetRates[] = {8000, 11025, 22050, 32000, 44100, 88200};

double Db(double Ratio) {
    return 20 * std::log10(std::max(Ratio, 1e-12));
}

// A frequency moved to an odd whole number of cycles in the analysed output frames, at most Frequency when
// Below is set. Odd, so that no tone repeats within fewer frames than are analysed: the rounding of an
// exactly periodic tone to 16 bits (which both sides do, sox with dither) would otherwise show as harmonics.
double Coherent(double Frequency, int32_t OutRate, bool Below = false) {
    const double bin = static_cast<double>(OutRate) / AnalysisFrames;
    double cycles = Below ? std::floor(Frequency / bin) : std::round(Frequency / bin);
    if (std::fmod(cycles, 2.0) == 0)
        cycles += Below ? -1 : 1;
    return std::max(1.0, cycles) * bin;
}

// Tones per channel, each a list of (frequency, amplitude); 16-bit, rounded.
using TTones = std::vector<std::pair<double, double>>;
std::vector<int16_t> MakeTones(const std::vector<TTones>& Channels, int32_t Rate, int64_t Frames) {
    const auto channels = static_cast<int64_t>(Channels.size());
    std::vector<int16_t> samples(static_cast<size_t>(Frames * channels));
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t i = 0; i < Frames; ++i) {
            double v = 0;
            for (const auto& [f, a] : Channels[static_cast<size_t>(c)])
                v += a * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / Rate);
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(std::clamp(std::nearbyint(v * FullScale), -32768.0, 32767.0));
        }
    return samples;
}

std::vector<uint8_t> ToBytes(const std::vector<int16_t>& Samples) {
    std::vector<uint8_t> bytes(Samples.size() * 2);
    std::memcpy(bytes.data(), Samples.data(), bytes.size());
    return bytes;
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t>& Bytes) {
    std::vector<int16_t> samples(Bytes.size() / 2);
    std::memcpy(samples.data(), Bytes.data(), samples.size() * 2);
    return samples;
}

// The magnitude spectrum (amplitude relative to full scale per bin) of one channel's analysed frames,
// which start in the middle of the output; rectangular, since every tone is coherent.
std::vector<double> Spectrum(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Channel) {
    const auto frames = static_cast<int64_t>(Samples.size()) / Channels;
    const int64_t start = (frames - AnalysisFrames) / 2;
    if (start < 0)
        throw std::runtime_error("output too short to analyse");
    const size_t n = AnalysisFrames;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] =
            Samples[static_cast<size_t>((start + static_cast<int64_t>(i)) * Channels + Channel)] / FullScale;
    // In-place iterative radix-2 FFT.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    std::vector<double> amplitude(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        amplitude[k] = std::abs(x[k]) * (k == 0 || k == n / 2 ? 1.0 : 2.0) / static_cast<double>(n);
    return amplitude;
}

size_t BinOf(double Frequency, int32_t OutRate) {
    return static_cast<size_t>(std::lround(Frequency * AnalysisFrames / OutRate));
}

struct TQuality {
    double WorstSpur = -300;  // dB relative to the tone it came with
    double AliasLeft = -300;  // dBFS: the highest bin a tone above the new Nyquist frequency leaves
    double PassBandError = 0; // dB: the largest deviation from the input level up to 0.45 x the lower rate
    void Merge(const TQuality& Other) {
        WorstSpur = std::max(WorstSpur, Other.WorstSpur);
        AliasLeft = std::max(AliasLeft, Other.AliasLeft);
        PassBandError = std::max(PassBandError, Other.PassBandError);
    }
};

struct TConversion {
    int32_t In;
    int32_t Out;
    int32_t Channels;
};

// Runs one side on interleaved 16-bit input; returns the output samples.
using TResampler = std::vector<int16_t> (*)(const TConversion&, const std::vector<int16_t>&);

std::vector<int16_t> OursInMemory(const TConversion& C, const std::vector<int16_t>& Input) {
    const std::vector<uint8_t> pcm = ToBytes(Input);
    TComponent owner(nullptr);
    auto* source = new TBufferSource(&owner, pcm, C.In, C.Channels);
    auto* rate = new TRateConverter(&owner);
    rate->SetOutSampleRate(C.Out);
    rate->SetKernelWidth(KernelWidth);
    rate->SetFilterWindow(Window);
    rate->SetInput(source);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(16384);
    rate->BeginReading();
    while (const int32_t n = rate->ReadData(buffer.data(), static_cast<int32_t>(buffer.size())))
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    rate->EndReading();
    return ToSamples(out);
}

// Runs Arguments, waits for it, and returns its processor time (user and system) in seconds.
double RunProcess(const std::vector<std::string>& Arguments) {
    std::vector<char*> argv;
    for (const std::string& a : Arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + Arguments[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(Arguments[0] + " failed");
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The PCM of a WAV file's "data" chunk.
std::vector<int16_t> WavSamples(const std::string& Path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(Path);
    const auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     bytes[at + 3] << 24);
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(at + 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            return ToSamples(std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(at + 8),
                                                  bytes.begin() + static_cast<ptrdiff_t>(end)));
        }
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data chunk in " + Path);
}

std::vector<int16_t> SoxFromFiles(const TConversion& C, const std::vector<int16_t>& Input) {
    const std::string in = ScratchPath("tone-in.wav");
    const std::string out = ScratchPath("tone-out.wav");
    WriteFile(in, MakePcmWav(ToBytes(Input), C.In, C.Channels, 16));
    RunProcess({"sox", in, "-r", std::to_string(C.Out), out});
    return WavSamples(out);
}

// Spurs of one output channel holding Tone (0 for none): the highest bin apart from the tone's, in dB
// below the tone, or in dBFS when there is no tone.
double HighestOtherBin(const std::vector<double>& Spectrum, size_t ToneBin) {
    double highest = 0;
    for (size_t k = 0; k < Spectrum.size(); ++k)
        if (k != ToneBin)
            highest = std::max(highest, Spectrum[k]);
    return highest;
}

TQuality Measure(const TConversion& C, TResampler Resample) {
    const int32_t lower = std::min(C.In, C.Out);
    const auto inFrames =
        static_cast<int64_t>(std::ceil((AnalysisFrames + 2.0 * Margin) * C.In / static_cast<double>(C.Out)));
    TQuality q;

    // Tones in the pass band: about 1 kHz (a fifth of the lower rate at most) and one just below 0.45 x the
    // lower rate.
    const double low = Coherent(std::min(1000.0, 0.2 * lower), C.Out);
    const double high = Coherent(0.45 * lower, C.Out, true);
    std::vector<TTones> sets;
    if (C.Channels == 2) {
        sets.push_back({{low, ToneLevel}});
        sets.push_back({{high, ToneLevel}});
    } else {
        sets.push_back({{low, ToneLevel}});
    }
    const auto spurs = [&](const std::vector<TTones>& Tones) {
        const std::vector<int16_t> out = Resample(C, MakeTones(Tones, C.In, inFrames));
        for (int32_t c = 0; c < C.Channels; ++c) {
            const std::vector<double> s = Spectrum(out, C.Channels, c);
            const size_t bin = BinOf(Tones[static_cast<size_t>(c)][0].first, C.Out);
            q.WorstSpur = std::max(q.WorstSpur, Db(HighestOtherBin(s, bin) / s[bin]));
        }
    };
    spurs(sets);
    if (C.Channels == 1)
        spurs({{{high, ToneLevel}}});

    // Tones above the new Nyquist frequency, when downsampling: one just above it, one halfway to the
    // input's Nyquist frequency.
    if (C.In > C.Out) {
        const double nyquistGap = C.In / 2.0 - C.Out / 2.0;
        std::vector<double> above;
        for (const double at : {0.05, 0.5}) {
            double f = Coherent(C.Out / 2.0 + at * nyquistGap, C.Out);
            if (f <= C.Out / 2.0)
                f += 2.0 * C.Out / AnalysisFrames;
            above.push_back(f);
        }
        const auto leftOver = [&](const std::vector<TTones>& Tones) {
            const std::vector<int16_t> out = Resample(C, MakeTones(Tones, C.In, inFrames));
            for (int32_t c = 0; c < C.Channels; ++c)
                q.AliasLeft =
                    std::max(q.AliasLeft, Db(HighestOtherBin(Spectrum(out, C.Channels, c), SIZE_MAX)));
        };
        if (C.Channels == 2) {
            leftOver({{{above[0], ToneLevel}}, {{above[1], ToneLevel}}});
        } else {
            leftOver({{{above[0], ToneLevel}}});
            leftOver({{{above[1], ToneLevel}}});
        }
    }

    // The pass band: nine tones at -30 dBFS up to 0.45 x the lower rate, each measured against its level.
    TTones band;
    constexpr double BandLevel = 0.0316;
    for (int i = 1; i <= 9; ++i)
        band.emplace_back(Coherent(0.05 * i * lower, C.Out, true), BandLevel);
    const std::vector<int16_t> out =
        Resample(C, MakeTones(std::vector<TTones>(static_cast<size_t>(C.Channels), band), C.In, inFrames));
    for (int32_t c = 0; c < C.Channels; ++c) {
        const std::vector<double> s = Spectrum(out, C.Channels, c);
        for (const auto& [f, a] : band)
            q.PassBandError = std::max(q.PassBandError, std::abs(Db(s[BinOf(f, C.Out)] / a)));
    }
    return q;
}

// One -6 dBFS tone through one side: the tone's level in the output (dBFS; the highest bin when the tone
// lies above the new Nyquist frequency and must be gone) and the highest other bin (dBFS).
std::pair<double, double> ToneThrough(const TConversion& C, double Tone, TResampler Resample) {
    const auto inFrames =
        static_cast<int64_t>(std::ceil((AnalysisFrames + 2.0 * Margin) * C.In / static_cast<double>(C.Out)));
    const double f = Coherent(Tone, C.Out);
    const std::vector<int16_t> out = Resample(C, MakeTones({{{f, ToneLevel}}}, C.In, inFrames));
    const std::vector<double> s = Spectrum(out, 1, 0);
    if (f > C.Out / 2.0)
        return {Db(HighestOtherBin(s, SIZE_MAX)), Db(HighestOtherBin(s, SIZE_MAX))};
    const size_t bin = BinOf(f, C.Out);
    return {Db(s[bin]), Db(HighestOtherBin(s, bin))};
}

// The single tones that showed the old conversion's faults, measured again on both sides.
void PrintSingleTones() {
    struct {
        int32_t In, Out;
        double Tone;
    } const cases[] = {{48000, 44100, 1000},
                       {48000, 44100, 15000},
                       {48000, 44100, 23000},
                       {44100, 22050, 15000},
                       {22050, 44100, 10000}};
    std::printf("%6s %6s %7s | %14s %14s | %14s %14s\n", "from", "to", "tone Hz", "ours tone dBFS",
                "worst other", "sox tone dBFS", "worst other");
    for (const auto& c : cases) {
        const TConversion conversion{c.In, c.Out, 1};
        const auto [oursTone, oursOther] = ToneThrough(conversion, c.Tone, OursInMemory);
        const auto [soxTone, soxOther] = ToneThrough(conversion, c.Tone, SoxFromFiles);
        // The tone's level, or a note that it lies above the new Nyquist frequency.
        const auto level = [&](double Db) {
            char text[32];
            std::snprintf(text, sizeof text, c.Tone > c.Out / 2.0 ? "(above Nyquist)" : "%.2f", Db);
            return std::string(text);
        };
        std::printf("%6d %6d %7.0f | %14s %14.1f | %14s %14.1f\n", c.In, c.Out, c.Tone,
                    level(oursTone).c_str(), oursOther, level(soxTone).c_str(), soxOther);
    }
    std::printf("\n");
}

// One file-to-file conversion of the speed input by our components (TWaveIn, TRateConverter, TWaveOut on
// its worker thread); returns the processor time of the process.
double OursFromFiles(const TConversion& C, const std::string& In, const std::string& Out) {
    TComponent owner(nullptr);
    auto* wave = new TWaveIn(&owner);
    wave->SetFileName(In);
    auto* rate = new TRateConverter(&owner);
    rate->SetOutSampleRate(C.Out);
    rate->SetKernelWidth(KernelWidth);
    rate->SetFilterWindow(Window);
    rate->SetInput(wave);
    auto* output = new TWaveOut(&owner);
    output->SetFileName(Out);
    output->SetInput(rate);
    std::atomic<bool> finished{false};
    std::string error;
    output->OnDone = [&](TComponent*) { finished = true; };
    output->OnThreadException = [&](TComponent*, const std::exception& E) {
        error = E.what();
        finished = true;
        MainThread::Wake();
    };
    const TProcessClock clock;
    output->StartOutput();
    WaitServingMainThread(finished);
    const double seconds = clock.Seconds();
    if (!error.empty())
        throw std::runtime_error(error);
    return seconds;
}

// Processor seconds of ours and of sox for the conversion of SpeedSeconds of music, medians of Runs
// alternating runs after one untimed run of each.
std::pair<double, double> Speed(const TConversion& C, int Runs, double SpeedSeconds) {
    const std::string in = ScratchPath("speed-in.wav");
    const std::string ours = ScratchPath("speed-ours.wav");
    const std::string peer = ScratchPath("speed-sox.wav");
    WriteFile(in, MakePcmWav(MakeMusicPcm(C.In, C.Channels, SpeedSeconds), C.In, C.Channels, 16));
    const std::vector<std::string> sox{"sox", in, "-r", std::to_string(C.Out), peer};
    OursFromFiles(C, in, ours);
    RunProcess(sox);
    std::vector<double> oursTimes;
    std::vector<double> soxTimes;
    for (int i = 0; i < Runs; ++i) {
        if (i % 2 == 0) {
            oursTimes.push_back(OursFromFiles(C, in, ours));
            soxTimes.push_back(RunProcess(sox));
        } else {
            soxTimes.push_back(RunProcess(sox));
            oursTimes.push_back(OursFromFiles(C, in, ours));
        }
    }
    return {Median(oursTimes), Median(soxTimes)};
}

// Keeps this process, its worker threads and the sox processes it starts on the processor it began on.
int PinToOneProcessor() {
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    return cpu;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int32_t onlyFrom = argc > 3 ? std::atoi(argv[2]) : 0;
    const int32_t onlyTo = argc > 3 ? std::atoi(argv[3]) : 0;
    constexpr double SpeedSeconds = 20;
    try {
        const int cpu = PinToOneProcessor();
        std::printf("Resampling against sox's default (sox in.wav -r RATE out.wav), on processor %d; ours: "
                    "KernelWidth %d, Kaiser window (beta %.0f)\n",
                    cpu, KernelWidth, KaiserBeta);
        std::printf(
            "spur: the worst spur below a -6 dBFS tone in the pass band (1 kHz, 0.45 x the lower rate); "
            "alias: the highest bin\nthat a -6 dBFS tone above the new Nyquist frequency leaves; pass: the "
            "largest pass-band error up to 0.45 x the lower rate;\ncpu: processor time for %.0f s of music "
            "WAV to WAV, medians of %d alternating runs\n\n",
            SpeedSeconds, runs);
        PrintSingleTones();
        std::printf("%6s %6s %2s | %8s %9s %7s | %8s %9s %7s | %8s %8s %6s\n", "from", "to", "ch", "spur dB",
                    "alias dBFS", "pass dB", "spur dB", "alias dBFS", "pass dB", "ours ms", "sox ms",
                    "ratio");
        std::printf("%17s | %-27s | %-27s |\n", "", "  ours", "  sox");
        TQuality oursWorst;
        TQuality soxWorst;
        double worstRatio = 0;
        double oursTotal = 0;
        double soxTotal = 0;
        for (const int32_t channels : {1, 2})
            for (const int32_t in : SourceRates)
                for (const int32_t out : TargetRates) {
                    if (in == out || (onlyFrom != 0 && (in != onlyFrom || out != onlyTo)))
                        continue;
                    const TConversion c{in, out, channels};
                    const TQuality ours = Measure(c, OursInMemory);
                    const TQuality sox = Measure(c, SoxFromFiles);
                    const auto [oursCpu, soxCpu] = Speed(c, runs, SpeedSeconds);
                    oursWorst.Merge(ours);
                    soxWorst.Merge(sox);
                    worstRatio = std::max(worstRatio, oursCpu / soxCpu);
                    oursTotal += oursCpu;
                    soxTotal += soxCpu;
                    const auto alias = [&](const TQuality& Q) {
                        return in > out ? std::to_string(static_cast<int>(std::round(Q.AliasLeft)))
                                        : std::string("-");
                    };
                    std::printf("%6d %6d %2d | %8.1f %9s %7.3f | %8.1f %9s %7.3f | %8.1f %8.1f %6.2f\n", in,
                                out, channels, ours.WorstSpur, alias(ours).c_str(), ours.PassBandError,
                                sox.WorstSpur, alias(sox).c_str(), sox.PassBandError, oursCpu * 1e3,
                                soxCpu * 1e3, oursCpu / soxCpu);
                    std::fflush(stdout);
                }
        std::printf(
            "\nWorst over all: ours spur %.1f dB, alias %.1f dBFS, pass band %.3f dB; sox spur %.1f dB, "
            "alias %.1f dBFS, pass band %.3f dB\n",
            oursWorst.WorstSpur, oursWorst.AliasLeft, oursWorst.PassBandError, soxWorst.WorstSpur,
            soxWorst.AliasLeft, soxWorst.PassBandError);
        std::printf("Speed ours/sox: worst %.2f, all conversions together %.2f\n", worstRatio,
                    oursTotal / soxTotal);
        const bool met = oursWorst.WorstSpur <= -90 && oursWorst.AliasLeft <= -96 &&
                         oursWorst.PassBandError <= 0.1 && worstRatio <= 1.0;
        std::printf(
            "Goals (spurs 90 dB below the tone, nothing above -96 dBFS, +-0.1 dB, ours/sox <= 1): %s\n",
            met ? "met" : "NOT met");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillaphonetix-resample-compare: %s\n", e.what());
        return 1;
    }
    return 0;
}
