#include "converter_harness.h"
#include "converters/rate_converter.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace {

// The window's converter: long enough and sharp enough for clean audio.
constexpr int32_t CleanWidth = 128;

struct TRateConverterFixture {
    TRateConverter Converter{nullptr};
    TBytesSource Source;

    TRateConverterFixture(const std::vector<int16_t>& Samples, int32_t Channels, int32_t In, int32_t Out,
                          int32_t Width = CleanWidth, TFilterWindowType Window = fwKaiser)
        : Source(Bytes16(Samples), 16, Channels, In) {
        Converter.SetOutSampleRate(Out);
        Converter.SetKernelWidth(Width);
        Converter.SetFilterWindow(Window);
        Converter.SetInput(&Source);
    }

    std::vector<int16_t> Run(int32_t ReadSize = 65536, std::vector<int32_t>* Pieces = nullptr) {
        return Samples16(ReadAll(Converter, ReadSize, Pieces));
    }
};

std::vector<int16_t> Convert(const std::vector<int16_t>& Samples, int32_t Channels, int32_t In, int32_t Out,
                             int32_t Width = CleanWidth, TFilterWindowType Window = fwKaiser) {
    TRateConverterFixture f(Samples, Channels, In, Out, Width, Window);
    return f.Run();
}

// Output frames of a stream of Frames input frames: one for every output position inside the input.
int64_t ExpectedFrames(int64_t Frames, int64_t In, int64_t Out) {
    return (Frames * Out + In - 1) / In;
}

// The level in dBFS of the component at Frequency in one channel of Frames frames from Start, by a DFT at
// that very frequency under a four-term Blackman-Harris window (its leakage is far below -96 dBFS a few
// hundred hertz away).
double LevelAt(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Channel, int32_t Rate,
               double Frequency, size_t Start, size_t Frames) {
    std::complex<double> sum = 0;
    double weights = 0;
    for (size_t i = 0; i < Frames; ++i) {
        const double u = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(Frames);
        const double w =
            0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        const double x = Samples[(Start + i) * static_cast<size_t>(Channels) + static_cast<size_t>(Channel)];
        sum += w * x * std::polar(1.0, -2 * std::numbers::pi * Frequency * static_cast<double>(i) / Rate);
        weights += w;
    }
    return 20 * std::log10(std::max(2 * std::abs(sum) / weights / 32768, 1e-12));
}

struct TToneCase {
    int32_t In;
    int32_t Out;
    int32_t Channels;
    double Tone;               // at -6 dBFS
    double Expected;           // dBFS of the tone in the output; below -200: gone (above the new Nyquist)
    std::vector<double> Spurs; // frequencies where nothing above -96 dBFS may be left
};

std::string ToneName(const testing::TestParamInfo<TToneCase>& Info) {
    const TToneCase& c = Info.param;
    return std::to_string(c.In) + "to" + std::to_string(c.Out) + "Ch" + std::to_string(c.Channels) + "At" +
           std::to_string(static_cast<int>(c.Tone));
}

class RateToneTest : public testing::TestWithParam<TToneCase> {};

// A tone keeps its level within 0.1 dB; where the old conversion left distortion, aliases and images,
// nothing above -96 dBFS remains, in every channel.
TEST_P(RateToneTest, KeepsTheToneAndLeavesNoAliasOrImage) {
    const TToneCase& c = GetParam();
    const int32_t frames = c.In / 2;
    const std::vector<int16_t> output =
        Convert(SineFrames(frames, c.Channels, c.In, c.Tone, 16384), c.Channels, c.In, c.Out);
    ASSERT_EQ(static_cast<int64_t>(output.size()), ExpectedFrames(frames, c.In, c.Out) * c.Channels);
    const size_t start = static_cast<size_t>(c.Out) / 8;
    const size_t length = static_cast<size_t>(c.Out) / 4;
    for (int32_t channel = 0; channel < c.Channels; ++channel) {
        const double tone = LevelAt(output, c.Channels, channel, c.Out, c.Tone, start, length);
        if (c.Expected < -200)
            EXPECT_LT(tone, -96) << channel;
        else
            EXPECT_NEAR(tone, c.Expected, 0.1) << channel;
        for (const double spur : c.Spurs)
            EXPECT_LT(LevelAt(output, c.Channels, channel, c.Out, spur, start, length), -96)
                << channel << " at " << spur << " Hz";
    }
}

const double Gone = -300;
const double Tone6 = 20 * std::log10(0.5);

INSTANTIATE_TEST_SUITE_P(
    Tones, RateToneTest,
    testing::Values(
        // 1 kHz: the old conversion's kept and dropped samples left spurs at multiples of 3.9 kHz around it.
        TToneCase{48000, 44100, 1, 1000, Tone6, {2900, 4900, 6800, 8800}},
        // 15 kHz lost 5.8 dB and left a spur at 29.1 - 15 kHz.
        TToneCase{48000, 44100, 2, 15000, Tone6, {11100, 14100, 18900}},
        // Above the new Nyquist frequency: no alias at 44.1 - 23 kHz.
        TToneCase{48000, 44100, 1, 23000, Gone, {21100}}, TToneCase{44100, 22050, 2, 15000, Gone, {7050}},
        // 10 kHz lost 10 dB and left an image at 22.05 - 10 kHz.
        TToneCase{22050, 44100, 1, 10000, Tone6, {12050, 32050}},
        TToneCase{8000, 88200, 2, 3500, Tone6, {4500, 11500, 12500}},
        TToneCase{96000, 8000, 3, 30000, Gone, {2000}},
        TToneCase{11025, 32000, 1, 4900, Tone6, {6125, 15925}},
        // Rates without a short common period take the kernel's interpolated rows.
        TToneCase{44101, 48000, 2, 19000, Tone6, {25101}},
        TToneCase{48000, 44101, 1, 23500, Gone, {44101 - 23500}}),
    ToneName);

struct TRates {
    int32_t In;
    int32_t Out;
    int32_t Channels;
};

class RateSweepTest : public testing::TestWithParam<TRates> {};

// A faded sweep through the pass band comes out as the same sweep at the output rate: as many frames as
// its length at that rate, from the first frame (no leading silence) to the last (the tail is flushed), in
// pieces of any size.
TEST_P(RateSweepTest, KeepsItsLengthAndLinesUpWithTheInput) {
    const auto [in, out, channels] = GetParam();
    const double top = 0.4 * std::min(in, out);
    const double bottom = top / 20;
    // At least 3000 input frames; faded in from the start and out to silence shortly before the end, with
    // raised-cosine fades that add nothing beyond the pass band.
    const double seconds = std::max(0.75, 3000.0 / in);
    const double fadeTime = seconds / 15;
    const double silence = seconds / 75;
    const auto sweep = [&](double T) {
        const double fade = std::clamp(std::min(T, seconds - silence - T) / fadeTime, 0.0, 1.0);
        const double envelope = std::sin(std::numbers::pi / 2 * fade);
        const double phase = 2 * std::numbers::pi * (bottom * T + (top - bottom) * T * T / (2 * seconds));
        return 16000 * std::sin(phase) * envelope * envelope;
    };
    const auto frames = static_cast<int32_t>(seconds * in);
    std::vector<int16_t> input;
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            input.push_back(
                static_cast<int16_t>(std::lround(sweep(static_cast<double>(i) / in) * (c + 1) / channels)));
    TRateConverterFixture f(input, channels, in, out);
    f.Source.PieceSize = 1001;
    const std::vector<int16_t> output = f.Run(4093);
    ASSERT_EQ(static_cast<int64_t>(output.size()), ExpectedFrames(frames, in, out) * channels);
    double worst = 0;
    for (size_t i = 0; i < output.size() / static_cast<size_t>(channels); ++i)
        for (int32_t c = 0; c < channels; ++c) {
            const double expected = sweep(static_cast<double>(i) / out) * (c + 1) / channels;
            worst = std::max(worst, std::abs(output[i * static_cast<size_t>(channels) + c] - expected));
        }
    EXPECT_LT(worst, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateSweepTest,
                         testing::Values(TRates{44100, 22050, 1}, TRates{48000, 44100, 2},
                                         TRates{22050, 44100, 2}, TRates{8000, 88200, 1},
                                         TRates{96000, 11025, 2}, TRates{44100, 32000, 6},
                                         TRates{44101, 48000, 1}, TRates{100, 25600, 1}));

TEST(RateConverter, EqualRatesPassTheAudioThroughUnchanged) {
    for (const int32_t channels : {1, 2, 5}) {
        const std::vector<int16_t> input = NoiseFrames(40000, channels, 3, 32767);
        for (const TFilterWindowType window : {fwKaiser, fwHamming})
            EXPECT_EQ(FirstDifference(Convert(input, channels, 44100, 44100, 6, window), input), -1)
                << channels;
    }
}

// Each channel is converted on its own, with the same positions: the channels of a surround source come
// out as the mono conversions of each.
TEST(RateConverter, ConvertsEveryChannelOnItsOwn) {
    for (const TRates& r : {TRates{48000, 44100, 2}, TRates{22050, 44100, 6}, TRates{96000, 32000, 8}}) {
        std::vector<int16_t> input = NoiseFrames(30000, r.Channels, 9, 20000);
        for (size_t i = 1; i < input.size(); i += static_cast<size_t>(r.Channels))
            input[i] = 0; // the second channel is silent and must stay so
        const std::vector<int16_t> output = Convert(input, r.Channels, r.In, r.Out);
        for (int32_t c = 0; c < r.Channels; ++c) {
            std::vector<int16_t> mono;
            for (size_t i = static_cast<size_t>(c); i < input.size(); i += static_cast<size_t>(r.Channels))
                mono.push_back(input[i]);
            const std::vector<int16_t> alone = Convert(mono, 1, r.In, r.Out);
            ASSERT_EQ(output.size(), alone.size() * static_cast<size_t>(r.Channels));
            for (size_t i = 0; i < alone.size(); ++i)
                ASSERT_EQ(output[i * static_cast<size_t>(r.Channels) + static_cast<size_t>(c)],
                          c == 1 ? 0 : alone[i])
                    << r.Channels << " channels, channel " << c << ", frame " << i;
        }
    }
}

// Full-scale steps ring past both limits: those values are clipped, never wrapped round (a wrapped overshoot
// would turn up with the wrong sign right after a step), and the levels between the steps come out exact.
TEST(RateConverter, ClipsFullScaleStepsWithoutWrapping) {
    for (const auto& [in, out] : {std::pair{8000, 88200}, {44100, 88200}, {48000, 44100}, {44100, 44101}}) {
        constexpr int32_t Block = 2000;
        std::vector<int16_t> input;
        for (int32_t block = 0; block < 8; ++block)
            input.insert(input.end(), Block, block % 2 == 0 ? 32767 : -32768);
        const std::vector<int16_t> output = Convert(input, 1, in, out);
        int32_t clipped[2] = {0, 0};
        for (size_t i = 0; i < output.size(); ++i) {
            const double at = static_cast<double>(i) * in / out; // in input frames
            const auto block = static_cast<int32_t>(at / Block);
            const double fromEdge = std::min(at - block * Block, (block + 1) * Block - at);
            const bool high = block % 2 == 0;
            if (block > 0 && block < 7 && fromEdge >= 2) {
                ASSERT_TRUE(high ? output[i] > 20000 : output[i] < -20000)
                    << in << "->" << out << " at " << i;
            }
            if (block > 0 && block < 7 && fromEdge >= Block / 3) {
                ASSERT_EQ(output[i], high ? 32767 : -32768) << in << "->" << out << " at " << i;
            }
            clipped[0] += output[i] == 32767 ? 1 : 0;
            clipped[1] += output[i] == -32768 ? 1 : 0;
        }
        EXPECT_GT(clipped[0], 0);
        EXPECT_GT(clipped[1], 0);
    }
}

// Rates a hair apart whose ratio rounds to 1 in 32 bits: a full chunk can yield one frame more than it took.
TEST(RateConverter, HoldsTheExtraFrameAChunkCanYield) {
    for (const int32_t channels : {1, 2}) {
        const int32_t frames = 5 * 32768 / (2 * channels);
        TRateConverterFixture f(NoiseFrames(frames, channels, 5, 20000), channels, 20000000, 20000001);
        std::vector<int32_t> pieces;
        const std::vector<int16_t> output = f.Run(65536, &pieces);
        EXPECT_EQ(static_cast<int64_t>(output.size()), ExpectedFrames(frames, 20000000, 20000001) * channels);
        EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), 32768 + 2 * channels);
    }
}

TEST(RateConverter, ChunkSizeFollowsTheRatio) {
    struct {
        int32_t In, Out, Channels, Chunk;
    } const cases[] = {{44100, 22050, 1, 32768}, {48000, 44100, 2, 32768}, {44100, 44100, 1, 32768},
                       {22050, 44100, 2, 16384}, {11025, 44100, 1, 8192},  {8000, 44100, 2, 5944},
                       {8000, 88200, 1, 2972},   {44100, 22050, 3, 32766}, {22050, 44100, 6, 16380}};
    for (const auto& c : cases) {
        TRateConverterFixture f(std::vector<int16_t>(40000 * static_cast<size_t>(c.Channels)), c.Channels,
                                c.In, c.Out);
        f.Run();
        EXPECT_EQ(f.Source.Requests.front(), c.Chunk) << c.In << "->" << c.Out << " " << c.Channels;
    }
}

TEST(RateConverter, SecondRunStartsFromAClearState) {
    for (const auto& [in, out] : {std::pair{44100, 22050}, {22050, 44100}, {44101, 48000}}) {
        TRateConverterFixture f(NoiseFrames(20000, 2, 1, 32767), 2, in, out);
        f.Run();
        const std::vector<int16_t> second = NoiseFrames(20000, 2, 2, 32767);
        TBytesSource next(Bytes16(second), 16, 2, in);
        f.Converter.SetInput(&next);
        EXPECT_EQ(FirstDifference(Samples16(ReadAll(f.Converter)), Convert(second, 2, in, out)), -1)
            << in << "->" << out;
    }
}

TEST(RateConverter, SizeIsTheInputSizeTimesTheRatioRoundedHalfToEven) {
    struct {
        int32_t In, Out, InputBytes, Size;
        bool Unknown;
    } const cases[] = {{44100, 22050, 1001, 500, false},
                       {44100, 22050, 1003, 502, false},
                       {22050, 44100, 1000, 2000, false},
                       {48000, 44100, 96000, 88200, false},
                       {44100, 22050, 1000, -1, true}};
    for (const auto& c : cases) {
        TRateConverterFixture f(std::vector<int16_t>(), 1, c.In, c.Out);
        f.Source.Data.resize(static_cast<size_t>(c.InputBytes));
        f.Source.UnknownSize = c.Unknown;
        f.Converter.BeginReading();
        EXPECT_EQ(f.Converter.Size(), c.Size) << c.InputBytes;
        EXPECT_EQ(f.Converter.Position(), 0);
        f.Converter.EndReading();
    }
}

TEST(RateConverter, PositionFollowsTheInputToTheEnd) {
    TRateConverterFixture f(NoiseFrames(40000, 2, 4), 2, 22050, 44100);
    f.Run();
    EXPECT_EQ(f.Converter.Position(), f.Converter.Size());
    EXPECT_FALSE(f.Converter.Busy());
    EXPECT_FALSE(f.Source.Busy());
}

TEST(RateConverter, ParametersAndDefaults) {
    TRateConverter converter(nullptr);
    EXPECT_EQ(converter.OutSampleRate(), 22050);
    EXPECT_EQ(converter.KernelWidth(), 30);
    EXPECT_EQ(converter.FilterWindow(), fwBlackman);
    EXPECT_EQ(converter.BitsPerSample(), 16);
    EXPECT_EQ(converter.SampleRate(), 22050);
    EXPECT_EQ(converter.DurationSeconds(), 0);
    TBytesSource source({}, 16, 2, 48000);
    converter.SetInput(&source);
    EXPECT_EQ(converter.Channels(), 2);
}

TEST(RateConverter, SettersIgnoreValuesOutOfRangeAndChangesDuringARun) {
    TRateConverter converter(nullptr);
    for (const int32_t bad : {0, -1, -44100}) {
        converter.SetOutSampleRate(bad);
        EXPECT_EQ(converter.OutSampleRate(), 22050);
    }
    for (const int32_t bad : {1, 0, -5}) {
        converter.SetKernelWidth(bad);
        EXPECT_EQ(converter.KernelWidth(), 30);
    }
    converter.SetOutSampleRate(1);
    converter.SetKernelWidth(2);
    converter.SetFilterWindow(fwHann);
    EXPECT_EQ(converter.OutSampleRate(), 1);
    EXPECT_EQ(converter.KernelWidth(), 2);
    EXPECT_EQ(converter.FilterWindow(), fwHann);

    converter.SetOutSampleRate(44100);
    TBytesSource source(std::vector<uint8_t>(100), 16, 1, 44100);
    converter.SetInput(&source);
    converter.BeginReading();
    converter.SetOutSampleRate(48000);
    converter.SetKernelWidth(40);
    EXPECT_EQ(converter.OutSampleRate(), 44100);
    EXPECT_EQ(converter.KernelWidth(), 2);
    converter.EndReading();
    converter.SetOutSampleRate(48000);
    EXPECT_EQ(converter.OutSampleRate(), 48000);
}

// Short kernels of every window still convert: the tone passes, the length is right.
TEST(RateConverter, ShortKernelsOfEveryWindowConvert) {
    for (const TFilterWindowType window : {fwHamming, fwHann, fwBlackman, fwKaiser})
        for (const int32_t width : {2, 7, 30}) {
            const std::vector<int16_t> output =
                Convert(SineFrames(22050, 1, 22050, 200, 16384), 1, 22050, 44100, width, window);
            ASSERT_EQ(output.size(), 44100u);
            EXPECT_NEAR(LevelAt(output, 1, 0, 44100, 200, 11025, 22050), Tone6, 0.5)
                << window << " " << width;
        }
}

TEST(RateConverter, Errors) {
    TRateConverter converter(nullptr);
    uint8_t buffer[16];
    EXPECT_EQ(ErrorOf([&] { converter.BeginReading(); }), "Input not assigned");
    EXPECT_EQ(ErrorOf([&] { converter.Channels(); }), "Input not assigned");
    EXPECT_EQ(ErrorOf([&] { converter.ReadData(buffer, 16); }), "The Stream is not opened");

    // Refused at the start, with the source left idle: no sample rate, rates too far apart for the
    // filter (a 1 Hz source would otherwise give nothing and count as done), too many channels, a kernel
    // too long.
    struct {
        int32_t In, Out, Channels, Width;
        const char* Message;
    } const cases[] = {
        {0, 44100, 1, 30, "Invalid input sample rate"},
        {1, 44100, 1, 30, "Cannot resample 1 Hz to 44100 Hz: the rates are more than 256 times apart"},
        {96000, 300, 2, 30, "Cannot resample 96000 Hz to 300 Hz: the rates are more than 256 times apart"},
        {44100, 22050, 65, 30, "Cannot resample 65 channels: at most 64 are supported"},
        {44100, 22050, 0, 30, "Cannot resample 0 channels: at most 64 are supported"},
        {96000, 8000, 1, 50000, "Cannot resample 96000 Hz to 8000 Hz with a kernel of 50000 taps"},
    };
    for (const auto& c : cases) {
        TBytesSource source(std::vector<uint8_t>(100), 16, c.Channels, c.In);
        converter.SetOutSampleRate(c.Out);
        converter.SetKernelWidth(c.Width);
        converter.SetInput(&source);
        EXPECT_EQ(ErrorOf([&] { converter.BeginReading(); }), c.Message);
        EXPECT_FALSE(converter.Busy());
        EXPECT_FALSE(source.Busy());
        converter.SetInput(nullptr);
    }
}

TEST(RateConverter, InputShorterThanAFrameGivesNoData) {
    TRateConverterFixture f({}, 2, 22050, 44100);
    f.Source.Data = {1, 2, 3};
    EXPECT_TRUE(f.Run().empty());
}

} // namespace
