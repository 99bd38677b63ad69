// The loudness meter, the gain stage and the ReplayGain figures, checked against ffmpeg's ebur128 filter as
// an independent measure where it is installed.
#include "converter_harness.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/flac_out.h"
#include "converters/gain_converter.h"
#include "converters/loudness_meter.h"
#include "converters/replay_gain.h"
#include "pipeline/channel_layout.h"
#include "support/external_program.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Interleaved samples with full scale at +-1.0.
struct TSignal {
    std::vector<double> Samples;
    int32_t Channels = 2;
    int32_t Rate = 44100;
    uint32_t Mask = 0;
};

struct TNoise {
    explicit TNoise(uint32_t Seed) : State(Seed) {}
    double White() {
        State = State * 1664525u + 1013904223u;
        return static_cast<double>(State >> 8) / 8388608.0 - 1.0;
    }
    uint32_t State;
};

// Pink noise (a sum of first-order filters over white noise), independent on every channel.
TSignal PinkNoise(double Seconds, int32_t Channels, int32_t Rate, double Amplitude, uint32_t Seed) {
    TSignal signal{{}, Channels, Rate};
    const auto frames = static_cast<size_t>(Seconds * Rate);
    signal.Samples.resize(frames * static_cast<size_t>(Channels));
    for (int32_t c = 0; c < Channels; ++c) {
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
            b[6] = white * 0.115926;
            signal.Samples[i * static_cast<size_t>(Channels) + static_cast<size_t>(c)] =
                std::clamp(pink * 0.11 * Amplitude, -1.0, 1.0);
        }
    }
    return signal;
}

TSignal Sine(double Seconds, int32_t Channels, int32_t Rate, double Frequency, double Amplitude) {
    TSignal signal{{}, Channels, Rate};
    const auto frames = static_cast<size_t>(Seconds * Rate);
    for (size_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < Channels; ++c)
            signal.Samples.push_back(Amplitude *
                                     std::sin(2 * M_PI * Frequency * static_cast<double>(i) / Rate));
    return signal;
}

TSignal SilenceWithClick(double Seconds, int32_t Rate) {
    TSignal signal{std::vector<double>(static_cast<size_t>(Seconds * Rate) * 2, 0.0), 2, Rate};
    const size_t at = signal.Samples.size() / 2 & ~size_t{1};
    for (size_t i = 0; i < 6; ++i)
        signal.Samples[at + i] = i < 4 ? 0.8 : -0.5;
    return signal;
}

// Only the given channel of a layout carries the signal.
TSignal OnChannel(const TSignal& Mono, int32_t Channels, uint32_t Mask, int32_t Channel) {
    TSignal signal{{}, Channels, Mono.Rate, Mask};
    for (const double sample : Mono.Samples)
        for (int32_t c = 0; c < Channels; ++c)
            signal.Samples.push_back(c == Channel ? sample : 0.0);
    return signal;
}

TSignal Concatenated(const std::vector<TSignal>& Parts) {
    TSignal all = Parts.front();
    for (size_t i = 1; i < Parts.size(); ++i)
        all.Samples.insert(all.Samples.end(), Parts[i].Samples.begin(), Parts[i].Samples.end());
    return all;
}

struct TShape {
    int32_t Bits = 16;
    bool Float = false;
};

std::vector<uint8_t> Encode(const TSignal& Signal, TShape Shape) {
    std::vector<uint8_t> bytes;
    for (const double sample : Signal.Samples) {
        if (Shape.Float) {
            PutLE32(bytes, std::bit_cast<uint32_t>(static_cast<float>(sample)));
            continue;
        }
        const double scale = std::ldexp(1.0, Shape.Bits - 1);
        const auto value =
            static_cast<int64_t>(std::clamp(std::nearbyint(sample * scale), -scale, scale - 1));
        if (Shape.Bits == 8) {
            bytes.push_back(static_cast<uint8_t>(value + 128));
            continue;
        }
        for (int32_t i = 0; i < Shape.Bits / 8; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    return bytes;
}

std::string WriteWav(const TScratchDir& Dir, const std::string& Name, const TSignal& Signal, TShape Shape,
                     const std::vector<uint8_t>& Data) {
    const auto channels = static_cast<uint16_t>(Signal.Channels);
    const auto rate = static_cast<uint32_t>(Signal.Rate);
    const auto bits = static_cast<uint16_t>(Shape.Bits);
    const TWavFormat format =
        Signal.Channels > 2 || Shape.Bits > 16
            ? ExtensibleFormat(Shape.Float ? 3 : 1, channels, rate, bits, bits,
                               Signal.Mask != 0 ? Signal.Mask : DefaultChannelMask(Signal.Channels))
            : PcmFormat(channels, rate, bits);
    return Dir.Write(Name, TWavImage().Format(format).Data(Data).Bytes());
}

// One run of the meter over the signal stored in Shape, read in awkward pieces.
TLoudnessMeasure Measure(const TSignal& Signal, TShape Shape = {}, std::vector<uint8_t>* Passed = nullptr) {
    TBytesSource source(Encode(Signal, Shape), Shape.Bits, Signal.Channels, Signal.Rate);
    source.Mask = Signal.Mask;
    source.PieceSize = 5000;
    TLoudnessMeter meter(nullptr);
    meter.SetFloatSamples(Shape.Float);
    meter.SetInput(&source);
    std::vector<uint8_t> passed = ReadAll(meter, 4099);
    if (Passed != nullptr)
        *Passed = std::move(passed);
    return meter.Measure();
}

double Db(double Linear) {
    return 20 * std::log10(Linear);
}

struct TPeerMeasure {
    double Lufs;
    double PeakDb;
};

// ffmpeg's ebur128 filter with true peak: the integrated loudness and the peak of its summary.
std::optional<TPeerMeasure> FfmpegMeasure(const TScratchDir& Dir, const std::string& Path) {
    const std::string ffmpeg = FindProgram("ffmpeg");
    const std::string log = Dir.Path("ffmpeg.log");
    std::vector<std::string> arguments{ffmpeg, "-nostdin",          "-hide_banner", "-nostats", "-i", Path,
                                       "-af",  "ebur128=peak=true", "-f",           "null",     "-"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(log);
    std::string line;
    bool summary = false;
    std::optional<double> lufs;
    std::optional<double> peak;
    while (std::getline(in, line)) {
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

// 0.1 dB, plus the half step of the one decimal that ffmpeg's summary shows.
constexpr double PeerTolerance = 0.1 + 0.05;

class LoudnessAgainstFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("ffmpeg").empty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    TPeerMeasure Peer(const std::string& Name, const TSignal& Signal, TShape Shape = {}) {
        const std::string path = WriteWav(Dir, Name, Signal, Shape, Encode(Signal, Shape));
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, path);
        EXPECT_TRUE(peer.has_value()) << Name;
        return peer.value_or(TPeerMeasure{0, 0});
    }
    TScratchDir Dir;
};

struct TFixture {
    const char* Name;
    TSignal Signal;
    TShape Shape;
};

std::vector<TFixture> Fixtures() {
    const TSignal pink = PinkNoise(1, 1, 48000, 1.0, 5);
    return {
        {"pink-quiet", PinkNoise(8, 2, 44100, 0.05, 1), {16, false}},
        {"pink-middle", PinkNoise(8, 2, 48000, 0.3, 2), {24, false}},
        {"pink-loud", PinkNoise(8, 2, 44100, 1.6, 3), {32, true}},
        {"sine", Sine(6, 2, 44100, 997, 0.5), {16, false}},
        {"click", SilenceWithClick(6, 44100), {16, false}},
        {"5.1", PinkNoise(6, 6, 48000, 0.4, 4), {16, false}},
    };
}

TEST_F(LoudnessAgainstFfmpeg, TrackGainAndPeakAgree) {
    for (const TFixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.Name);
        const TLoudnessMeasure measure = Measure(fixture.Signal, fixture.Shape);
        const TPeerMeasure peer = Peer(std::string(fixture.Name) + ".wav", fixture.Signal, fixture.Shape);
        const TReplayGain gain = TrackReplayGain(measure);
        ASSERT_TRUE(gain.GainDb.has_value());
        EXPECT_NEAR(*gain.GainDb, ReplayGainReferenceLufs - peer.Lufs, PeerTolerance);
        EXPECT_NEAR(Db(gain.Peak), peer.PeakDb, PeerTolerance);
    }
}

TEST_F(LoudnessAgainstFfmpeg, AlbumGainIsTheLoudnessOfTheTracksPlayedInARow) {
    const std::vector<TSignal> tracks{PinkNoise(5, 2, 44100, 0.05, 11), PinkNoise(7, 2, 44100, 0.5, 12),
                                      Sine(4, 2, 44100, 440, 0.3)};
    std::vector<TLoudnessMeasure> measures;
    for (const TSignal& track : tracks)
        measures.push_back(Measure(track)); // each meter is gone; its measure stays usable
    const TPeerMeasure whole = Peer("album.wav", Concatenated(tracks));
    const TReplayGain album = AlbumReplayGain(measures);
    ASSERT_TRUE(album.GainDb.has_value());
    EXPECT_NEAR(*album.GainDb, ReplayGainReferenceLufs - whole.Lufs, PeerTolerance);
    EXPECT_NEAR(Db(album.Peak), whole.PeakDb, PeerTolerance);
    // Far from the mean of the track gains: the loud track dominates.
    EXPECT_GT(std::abs(*album.GainDb -
                       (*TrackReplayGain(measures[0]).GainDb + *TrackReplayGain(measures[1]).GainDb +
                        *TrackReplayGain(measures[2]).GainDb) /
                           3),
              2.0);
}

// The gain of a first pass applied by the gain stage: -18 LUFS unless the true-peak ceiling holds it back.
TEST_F(LoudnessAgainstFfmpeg, NormalisedOutputMeetsLoudnessAndPeak) {
    struct TCase {
        const char* Name;
        TSignal Signal;
        TShape Shape;
        bool ReachesTarget;
    };
    const std::vector<TCase> cases{
        {"quiet", PinkNoise(6, 2, 44100, 0.05, 21), {16, false}, true},
        {"loud-float", PinkNoise(6, 2, 48000, 1.6, 22), {32, true}, true},
        {"sine", Sine(5, 1, 44100, 1000, 0.05), {16, false}, true},
        {"click", SilenceWithClick(5, 44100), {16, false}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoudnessMeasure first = Measure(c.Signal, c.Shape);
        TBytesSource source(Encode(c.Signal, c.Shape), c.Shape.Bits, c.Signal.Channels, c.Signal.Rate);
        TGainConverter gain(nullptr);
        gain.SetFloatSamples(c.Shape.Float);
        gain.SetGainDb(ReplayGainDb(first.IntegratedLufs).value());
        gain.SetSourcePeak(first.TruePeak);
        gain.SetInput(&source);
        const std::vector<uint8_t> normalised = ReadAll(gain);
        ASSERT_EQ(normalised.size(), source.Data.size());
        const std::string path =
            WriteWav(Dir, std::string(c.Name) + "-normalised.wav", c.Signal, c.Shape, normalised);
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, path);
        ASSERT_TRUE(peer.has_value());
        EXPECT_LE(peer->PeakDb, TGainConverter::PeakCeilingDb + 0.5);
        if (c.ReachesTarget)
            EXPECT_NEAR(peer->Lufs, ReplayGainReferenceLufs, 0.5);
        else
            EXPECT_NEAR(peer->PeakDb, TGainConverter::PeakCeilingDb, 0.5);
    }
}

// The same signal in every sample layout the pipeline carries measures alike, and passes unchanged.
TEST(LoudnessMeter, EverySampleLayoutMeasuresTheSameAndPassesUnchanged) {
    const TSignal signal = PinkNoise(3, 3, 44100, 0.6, 31);
    const TLoudnessMeasure reference = Measure(signal, {16, false});
    ASSERT_TRUE(std::isfinite(reference.IntegratedLufs));
    EXPECT_EQ(reference.Frames, 3 * 44100);
    for (const TShape shape : {TShape{8, false}, TShape{24, false}, TShape{32, false}, TShape{32, true}}) {
        SCOPED_TRACE(shape.Bits + (shape.Float ? 100 : 0));
        std::vector<uint8_t> passed;
        const TLoudnessMeasure measure = Measure(signal, shape, &passed);
        EXPECT_EQ(passed, Encode(signal, shape));
        EXPECT_EQ(measure.Frames, reference.Frames);
        EXPECT_NEAR(measure.IntegratedLufs, reference.IntegratedLufs, shape.Bits == 8 ? 0.05 : 0.001);
        EXPECT_NEAR(Db(measure.TruePeak), Db(reference.TruePeak), shape.Bits == 8 ? 0.1 : 0.001);
    }
}

// A sine at a quarter of the rate sampled 45 degrees off its crests (faded in and out, so that neither end
// rings): every sample is 3 dB below the peak. And the values between the last samples count too.
TEST(LoudnessMeter, TruePeakFindsTheCrestsBetweenSamples) {
    TSignal signal{{}, 1, 44100};
    for (int32_t i = 0; i < 44100; ++i)
        signal.Samples.push_back(
            0.5 * (0.5 - 0.5 * std::cos(M_PI * std::min(1.0, std::min(i, 44099 - i) / 4410.0))) *
            std::sin(M_PI / 2 * i + M_PI / 4));
    const double samplePeak = 0.5 * std::sqrt(0.5);
    EXPECT_NEAR(Db(Measure(signal).TruePeak), Db(0.5), 0.05);
    signal.Samples.resize(44110);
    std::fill(signal.Samples.begin(), signal.Samples.end() - 2, 0.0);
    signal.Samples.end()[-2] = samplePeak;
    signal.Samples.end()[-1] = samplePeak;
    EXPECT_GT(Db(Measure(signal).TruePeak), Db(samplePeak) + 0.5);
}

// BS.1770-4 weights: the surrounds +1.5 dB, the LFE left out, the backs of 7.1 and all else counted once.
TEST(LoudnessMeter, WeighsEachChannelByItsPosition) {
    const TSignal mono = Sine(2, 1, 48000, 1000, 0.25);
    const double reference = Measure(OnChannel(mono, 2, 0, 0)).IntegratedLufs;
    struct TCase {
        int32_t Channels;
        uint32_t Mask;
        int32_t Channel;
        double OffsetDb;
    };
    const double surround = 10 * std::log10(1.41);
    const double none = -std::numeric_limits<double>::infinity();
    const std::vector<TCase> cases{
        {1, 0, 0, 0},        {6, 0, 2, 0},           {6, 0, 3, none},
        {6, 0, 4, surround}, {6, 0, 5, surround},    {8, 0, 4, 0},
        {8, 0, 6, surround}, {4, 0x33, 2, surround}, {6, 0x60F, 4, surround},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Channels << " channels, mask " << c.Mask << ", channel " << c.Channel);
        const double lufs = Measure(OnChannel(mono, c.Channels, c.Mask, c.Channel)).IntegratedLufs;
        if (std::isinf(c.OffsetDb))
            EXPECT_EQ(lufs, none);
        else
            EXPECT_NEAR(lufs - reference, c.OffsetDb, 0.01);
    }
}

// Each run starts a fresh measure; one ended early keeps what passed, and a meter freed in the middle of a
// run stops its measuring.
TEST(LoudnessMeter, RunsEndedEarlyOrRepeatedMeasureWhatPassed) {
    const TSignal signal = PinkNoise(4, 2, 44100, 0.5, 41);
    TBytesSource source(Encode(signal, {}), 16, 2, 44100);
    auto meter = std::make_unique<TLoudnessMeter>(nullptr);
    meter->SetInput(&source);
    ReadAll(*meter);
    const TLoudnessMeasure whole = meter->Measure();
    ReadAll(*meter);
    EXPECT_EQ(meter->Measure().IntegratedLufs, whole.IntegratedLufs);
    EXPECT_EQ(meter->Measure().TruePeak, whole.TruePeak);
    EXPECT_NE(meter->Measure().State, whole.State);

    std::vector<uint8_t> buffer(65536);
    meter->BeginReading();
    int32_t delivered = 0;
    while (delivered < 44100 * 4)
        delivered += meter->ReadData(buffer.data(), static_cast<int32_t>(buffer.size()));
    meter->EndReading();
    EXPECT_GE(meter->Measure().Frames, 44100);
    EXPECT_LT(meter->Measure().Frames, whole.Frames);
    EXPECT_TRUE(std::isfinite(meter->Measure().IntegratedLufs));

    meter->BeginReading();
    meter->ReadData(buffer.data(), static_cast<int32_t>(buffer.size()));
    meter.reset();
}

// In a real chain the worker reads through the meter while the meter's own thread measures; once the run
// has ended the measure is that of every sample written.
TEST(LoudnessMeter, MeasuresWhatAnOutputsWorkerWrites) {
    LoadCodecLibraries();
    const TSignal signal = PinkNoise(3, 2, 44100, 0.4, 51);
    TScratchDir dir;
    TComponent owner(nullptr);
    auto* source = new TPcmSource(&owner, Samples16(Encode(signal, {})), 2, 44100);
    source->PieceSize = 3001;
    auto* meter = new TLoudnessMeter(&owner);
    meter->SetInput(source);
    auto* out = new TFLACOut(&owner);
    out->SetFileName(dir.Path("metered.flac"));
    const TRunResult run = RunToEnd(*out, *meter);
    ASSERT_TRUE(run.Done) << run.Error;
    const TLoudnessMeasure direct = Measure(signal);
    EXPECT_EQ(meter->Measure().Frames, 3 * 44100);
    EXPECT_EQ(meter->Measure().IntegratedLufs, direct.IntegratedLufs);
    EXPECT_EQ(meter->Measure().TruePeak, direct.TruePeak);
}

TEST(LoudnessMeter, SilenceAndShortSignalsHaveNoGain) {
    for (const TSignal& signal : {TSignal{std::vector<double>(88200, 0.0)}, Sine(0.3, 2, 44100, 1000, 0.5)}) {
        const TLoudnessMeasure measure = Measure(signal);
        EXPECT_EQ(measure.IntegratedLufs, -std::numeric_limits<double>::infinity());
        EXPECT_FALSE(ReplayGainDb(measure.IntegratedLufs).has_value());
        EXPECT_FALSE(R128Gain(measure.IntegratedLufs).has_value());
    }
    EXPECT_FALSE(AlbumReplayGain({Measure(TSignal{std::vector<double>(88200, 0.0)})}).GainDb.has_value());
    EXPECT_FALSE(AlbumReplayGain({}).GainDb.has_value());
}

TEST(LoudnessMeter, RefusesWhatItCannotTakeApart) {
    struct TCase {
        int32_t Bits;
        int32_t Channels;
        int32_t Rate;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {12, 2, 44100, "Cannot pass on audio of 12 bits and 2 channels."},
        {16, 0, 44100, "Cannot pass on audio of 16 bits and 0 channels."},
        {16, 2, 0, "Cannot measure the loudness of audio at 0 Hz."},
    };
    for (const TCase& c : cases) {
        TBytesSource source(std::vector<uint8_t>(400), c.Bits, c.Channels, c.Rate);
        TLoudnessMeter meter(nullptr);
        meter.SetInput(&source);
        EXPECT_EQ(ErrorOf([&] { meter.BeginReading(); }), c.Message);
        EXPECT_FALSE(meter.Busy());
        EXPECT_FALSE(source.Busy());
    }
}

TEST(ReplayGainFigures, TagTextsAndOpusGains) {
    struct TCase {
        double Lufs;
        const char* Gain;
        int16_t R128;
    };
    const std::vector<TCase> cases{
        {-11.48, "-6.52 dB", -2949}, {-18.0, "0.00 dB", -1280},    {-18.004, "0.00 dB", -1279},
        {-17.996, "0.00 dB", -1281}, {-30.125, "12.12 dB", 1824},  {-30.375, "12.38 dB", 1888},
        {-23.0, "5.00 dB", 0},       {-200.0, "182.00 dB", 32767}, {120.0, "-138.00 dB", -32768},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lufs);
        EXPECT_EQ(GainText(ReplayGainDb(c.Lufs).value()), c.Gain);
        EXPECT_EQ(R128Gain(c.Lufs).value(), c.R128);
    }
    EXPECT_EQ(PeakText(0.98855349), "0.988553");
    EXPECT_EQ(PeakText(1.0234567), "1.023457");
    EXPECT_EQ(PeakText(0.0000004), "0.000000");
    EXPECT_EQ(PeakText(0), "0.000000");
}

TEST(ReplayGainFigures, AlbumKeys) {
    const std::string a = AlbumKey(TAlbumGrouping::ByFolder, "/music/a/01.flac", "X", "Y");
    EXPECT_EQ(a, AlbumKey(TAlbumGrouping::ByFolder, "/music/a/./02.flac", "Other", ""));
    EXPECT_NE(a, AlbumKey(TAlbumGrouping::ByFolder, "/music/b/01.flac", "X", "Y"));
    const std::string x = AlbumKey(TAlbumGrouping::ByTags, "/music/a/01.flac", "X", "Y");
    EXPECT_EQ(x, AlbumKey(TAlbumGrouping::ByTags, "/elsewhere/07.flac", "X", "Y"));
    EXPECT_NE(x, AlbumKey(TAlbumGrouping::ByTags, "/music/a/02.flac", "X", "Z"));
    // The parts cannot run into each other.
    EXPECT_NE(AlbumKey(TAlbumGrouping::ByTags, "/a/1.flac", "AB", "C"),
              AlbumKey(TAlbumGrouping::ByTags, "/a/1.flac", "A", "BC"));
    // Without an album tag a row keeps to its folder, never to a folder key by chance.
    EXPECT_EQ(AlbumKey(TAlbumGrouping::ByTags, "/music/a/03.flac", "", "Y"), a);
    EXPECT_NE(AlbumKey(TAlbumGrouping::ByTags, "/x/1.flac", "/music/a", ""), a);
}

TEST(GainConverter, HoldsTheGainUnderTheCeiling) {
    struct TCase {
        double Gain;
        double Peak;
        double Applied;
    };
    const std::vector<TCase> cases{
        {10, 0.5, -1 - Db(0.5)}, {10, 0, 10}, {-3, 1, -3}, {2, 0.1, 2}, {0, 1.2, -1 - Db(1.2)}};
    for (const TCase& c : cases) {
        TGainConverter gain(nullptr);
        gain.SetGainDb(c.Gain);
        gain.SetSourcePeak(c.Peak);
        EXPECT_NEAR(gain.AppliedGainDb(), c.Applied, 1e-9) << c.Gain << " dB, peak " << c.Peak;
    }
}

TEST(GainConverter, ScalesSixteenBitAndFloatSamples) {
    const TSignal signal = Sine(0.5, 2, 44100, 440, 0.5);
    for (const TShape shape : {TShape{16, false}, TShape{32, true}}) {
        SCOPED_TRACE(shape.Bits);
        for (const double db : {0.0, -6.0}) {
            TBytesSource source(Encode(signal, shape), shape.Bits, 2, 44100);
            source.PieceSize = 333;
            TGainConverter gain(nullptr);
            gain.SetFloatSamples(shape.Float);
            gain.SetGainDb(db);
            gain.SetInput(&source);
            const std::vector<uint8_t> out = ReadAll(gain, 1001);
            TSignal expected = signal;
            for (double& sample : expected.Samples)
                sample *= std::pow(10.0, db / 20);
            if (db == 0.0) {
                EXPECT_EQ(out, source.Data);
                continue;
            }
            if (shape.Float) {
                const std::vector<uint8_t> wanted = Encode(expected, shape);
                ASSERT_EQ(out.size(), wanted.size());
                for (size_t i = 0; i < out.size(); i += 4) {
                    uint32_t got = 0;
                    uint32_t want = 0;
                    std::memcpy(&got, &out[i], 4);
                    std::memcpy(&want, &wanted[i], 4);
                    ASSERT_NEAR(std::bit_cast<float>(got), std::bit_cast<float>(want), 1e-6) << i;
                }
                continue;
            }
            // Within the dither of one step either way.
            const std::vector<int16_t> scaled = Samples16(out);
            const std::vector<int16_t> wanted = Samples16(Encode(expected, shape));
            ASSERT_EQ(scaled.size(), wanted.size());
            int32_t worst = 0;
            for (size_t i = 0; i < scaled.size(); ++i)
                worst = std::max(worst, std::abs(scaled[i] - wanted[i]));
            EXPECT_LE(worst, 2);
        }
    }
    TBytesSource wide(std::vector<uint8_t>(60), 24, 2, 44100);
    TGainConverter gain(nullptr);
    gain.SetInput(&wide);
    EXPECT_EQ(ErrorOf([&] { gain.BeginReading(); }), "Cannot change the volume of 24-bit audio.");
}

} // namespace
