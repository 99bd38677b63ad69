/*
 * Generates repeatable test signals as interleaved doubles, turns them into WAV sample bytes and
 * has ffmpeg measure the resulting file. A signal carries its channel count, rate and mask along
 * with the samples, and the WAV header is built from these and the sample shape. FfmpegMeasure
 * runs the program as a child process with its log sent to a file, waits for it, and reads the two
 * figures from the summary at the log's end.
 */
#include "support/loudness_signals.h"

#include "pipeline/channel_layout.h"
#include "support/external_program.h"
#include "support/wav_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; the child gets the same environment through it.
extern char** environ;

namespace {

struct TNoise {
    explicit TNoise(uint32_t Seed) : State(Seed) {}
    // The state wraps modulo 2^32. Its low eight bits, the least random in such a generator, are
    // dropped, and the 24 left map to -1.0 up to just under 1.0.
    double White() {
        State = State * 1664525u + 1013904223u;
        return static_cast<double>(State >> 8) / 8388608.0 - 1.0;
    }
    uint32_t State;
};

} // namespace

TLoudnessSignal PinkNoise(double Seconds, int32_t Channels, int32_t Rate, double Amplitude, uint32_t Seed) {
    TLoudnessSignal signal{{}, Channels, Rate};
    const auto frames = static_cast<size_t>(Seconds * Rate);
    signal.Samples.resize(frames * static_cast<size_t>(Channels));
    for (int32_t c = 0; c < Channels; ++c) {
        // Each channel has its own seed, so equal arguments give equal samples: seed 1 in stereo
        // uses 1 and 7920.
        TNoise noise(Seed + static_cast<uint32_t>(c) * 7919u);
        std::array<double, 7> b{};
        for (size_t i = 0; i < frames; ++i) {
            const double white = noise.White();
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            // Set after the sum, so this term adds the white sample of the previous frame.
            b[6] = white * 0.115926;
            signal.Samples[i * static_cast<size_t>(Channels) + static_cast<size_t>(c)] =
                std::clamp(pink * 0.11 * Amplitude, -1.0, 1.0);
        }
    }
    return signal;
}

TLoudnessSignal Sine(double Seconds, int32_t Channels, int32_t Rate, double Frequency, double Amplitude) {
    TLoudnessSignal signal{{}, Channels, Rate};
    const auto frames = static_cast<size_t>(Seconds * Rate);
    for (size_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < Channels; ++c)
            signal.Samples.push_back(Amplitude *
                                     std::sin(2 * M_PI * Frequency * static_cast<double>(i) / Rate));
    return signal;
}

TLoudnessSignal SilenceWithClick(double Seconds, int32_t Rate) {
    TLoudnessSignal signal{std::vector<double>(static_cast<size_t>(Seconds * Rate) * 2, 0.0), 2, Rate};
    // Clearing the low bit starts the click on a left sample: 11025 frames give index 11024, not
    // 11025. The six values fill three stereo frames, so the signal needs at least five frames.
    const size_t at = signal.Samples.size() / 2 & ~size_t{1};
    for (size_t i = 0; i < 6; ++i)
        signal.Samples[at + i] = i < 4 ? 0.8 : -0.5;
    return signal;
}

TLoudnessSignal Concatenated(const std::vector<TLoudnessSignal>& Parts) {
    // Parts must not be empty. Channels, rate and mask come from the first part and the others are
    // not checked against it, so they have to match.
    TLoudnessSignal all = Parts.front();
    for (size_t i = 1; i < Parts.size(); ++i)
        all.Samples.insert(all.Samples.end(), Parts[i].Samples.begin(), Parts[i].Samples.end());
    return all;
}

std::vector<uint8_t> EncodeSamples(const TLoudnessSignal& Signal, TSampleShape Shape) {
    std::vector<uint8_t> bytes;
    for (const double sample : Signal.Samples) {
        // Float samples take four bytes whatever Bits says, so a float shape needs Bits set to 32
        // for the header to agree.
        if (Shape.Float) {
            PutLE32(bytes, std::bit_cast<uint32_t>(static_cast<float>(sample)));
            continue;
        }
        // For 16 bits the scale is 32768: -1.0 becomes -32768, while 1.0 is clamped to 32767, the
        // largest value that fits.
        const double scale = std::ldexp(1.0, Shape.Bits - 1);
        const auto value =
            static_cast<int64_t>(std::clamp(std::nearbyint(sample * scale), -scale, scale - 1));
        // Eight-bit WAV samples are unsigned, with silence at 128.
        if (Shape.Bits == 8) {
            bytes.push_back(static_cast<uint8_t>(value + 128));
            continue;
        }
        // Low byte first, in two's complement: -2 in 24 bits gives FE FF FF.
        for (int32_t i = 0; i < Shape.Bits / 8; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    return bytes;
}

std::string WriteLoudnessWav(const TScratchDir& Dir, const std::string& Name, const TLoudnessSignal& Signal,
                             TSampleShape Shape, const std::vector<uint8_t>& Data) {
    const auto channels = static_cast<uint16_t>(Signal.Channels);
    const auto rate = static_cast<uint32_t>(Signal.Rate);
    const auto bits = static_cast<uint16_t>(Shape.Bits);
    // Format code 3 is IEEE float and 1 is integer PCM. A zero mask means the default speaker
    // layout for the channel count.
    const TWavFormat format =
        Signal.Channels > 2 || Shape.Bits > 16
            ? ExtensibleFormat(Shape.Float ? 3 : 1, channels, rate, bits, bits,
                               Signal.Mask != 0 ? Signal.Mask : DefaultChannelMask(Signal.Channels))
            : PcmFormat(channels, rate, bits);
    return Dir.Write(Name, TWavImage().Format(format).Data(Data).Bytes());
}

std::string WriteLoudnessWav(const TScratchDir& Dir, const std::string& Name, const TLoudnessSignal& Signal,
                             TSampleShape Shape) {
    return WriteLoudnessWav(Dir, Name, Signal, Shape, EncodeSamples(Signal, Shape));
}

std::optional<TPeerMeasure> FfmpegMeasure(const TScratchDir& Dir, const std::string& Path) {
    const std::string ffmpeg = FindProgram("ffmpeg");
    const std::string log = Dir.Path("ffmpeg.log");
    std::vector<std::string> arguments{ffmpeg, "-nostdin",          "-hide_banner", "-nostats", "-i", Path,
                                       "-af",  "ebur128=peak=true", "-f",           "null",     "-"};
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the log, so a summary from an earlier run cannot be read as this one's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: child is valid only after a successful spawn, and status only after a
    // successful wait.
    if (started != 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(log);
    std::string line;
    bool summary = false;
    std::optional<double> lufs;
    std::optional<double> peak;
    while (std::getline(in, line)) {
        // Progress lines can carry loudness figures too, so values count only from the summary
        // heading on. There a line such as "I: -23.0 LUFS" splits into the label "I:" and the
        // value -23.0.
        summary = summary || line.find("Summary:") != std::string::npos;
        std::istringstream words(line);
        std::string label;
        std::string value;
        words >> label >> value;
        if (summary && label == "I:")
            lufs = std::strtod(value.c_str(), nullptr);
        if (summary && label == "Peak:")
            peak = std::strtod(value.c_str(), nullptr);
    }
    if (!lufs || !peak)
        return std::nullopt;
    return TPeerMeasure{*lufs, *peak};
}
