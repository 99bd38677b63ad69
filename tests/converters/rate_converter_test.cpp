#include "converter_harness.h"
#include "converters/rate_converter.h"
#include "platform/numbers.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The filter the converter builds for a pair of rates: cut-off 0.4 times the lower rate, all in 32 bits.
std::vector<double> KernelFor(int32_t In, int32_t Out, int32_t Width, TFilterWindowType Window) {
    float ratio = static_cast<float>(static_cast<double>(Out) / In);
    if (ratio > 1)
        ratio = static_cast<float>(1.0 / ratio);
    std::vector<double> h(static_cast<size_t>(Width));
    MakeLowPassKernel(h, static_cast<float>(0.4 * ratio), Window);
    return h;
}

int16_t Emitted(double Value) {
    return static_cast<int16_t>(std::clamp<int64_t>(RoundHalfEven(Value), -32768, 32767));
}

// Num / Den to the nearest integer, halves to even, in integers.
int64_t DivideHalfEven(int64_t Num, int64_t Den) {
    int64_t q = Num / Den;
    int64_t r = Num % Den;
    if (r < 0) {
        r += Den;
        --q;
    }
    if (2 * r > Den || (2 * r == Den && (q & 1) != 0))
        ++q;
    return q;
}

// One channel as the converter defines it over a whole stream, written from the positions of the output
// samples rather than from a running phase.
// Downsampling: input sample j is kept when the samples kept before it number at most j * Out / In, and is
//   emitted filtered as the sum of x(j - k) h(K - 1 - k) from k = 0 up.
// Otherwise: output o lies at o * In / Out intervals into the sequence 0, x(0), x(1) ...; its value is
//   interpolated there, and output t is the sum of v(o) h(t - o) for o up to t in ascending order.
std::vector<int16_t> ReferenceChannel(const std::vector<int32_t>& X, int32_t In, int32_t Out,
                                      const std::vector<double>& H) {
    const auto width = static_cast<int64_t>(H.size());
    const auto n = static_cast<int64_t>(X.size());
    std::vector<int16_t> result;
    if (In > Out) {
        int64_t kept = 0;
        for (int64_t j = 0; j < n; ++j) {
            if (kept * In > j * Out)
                continue;
            double s = 0;
            for (int64_t k = 0; k < width && j - k >= 0; ++k)
                s += X[j - k] * H[width - 1 - k];
            result.push_back(Emitted(s));
            ++kept;
        }
        return result;
    }
    const auto at = [&](int64_t i) { return i == 0 ? 0 : X[i - 1]; };
    std::vector<double> v;
    for (int64_t o = 0; o * In < n * Out; ++o) {
        const int64_t i = o * In / Out;
        const int64_t phase = o * In % Out;
        v.push_back(static_cast<double>(DivideHalfEven(at(i) * (Out - phase) + at(i + 1) * phase, Out)));
    }
    for (int64_t t = 0; t < static_cast<int64_t>(v.size()); ++t) {
        double s = 0;
        for (int64_t o = std::max<int64_t>(0, t - width + 1); o <= t; ++o)
            s += v[o] * H[t - o];
        result.push_back(Emitted(s));
    }
    return result;
}

std::vector<int16_t> Reference(const std::vector<int16_t>& Samples, int32_t Channels, int32_t In, int32_t Out,
                               const std::vector<double>& H) {
    std::vector<std::vector<int16_t>> channels;
    for (int32_t c = 0; c < Channels; ++c) {
        std::vector<int32_t> x;
        for (size_t i = c; i < Samples.size(); i += Channels)
            x.push_back(Samples[i]);
        channels.push_back(ReferenceChannel(x, In, Out, H));
    }
    std::vector<int16_t> result;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            result.push_back(channel[i]);
    return result;
}

// Full-scale noise with full-scale square-wave stretches, whose filtered edges overshoot the 16-bit range.
std::vector<int16_t> LoudSignal(int32_t Frames, int32_t Channels, uint32_t Seed) {
    std::vector<int16_t> samples = NoiseFrames(Frames, Channels, Seed, 32767);
    for (int32_t i = 0; i < Frames; ++i)
        if ((i / 3000) % 2 == 1)
            for (int32_t c = 0; c < Channels; ++c)
                samples[static_cast<size_t>(i) * Channels + c] = (i / (7 + c)) % 2 == 0 ? 32767 : -32768;
    return samples;
}

struct TRateConverterFixture {
    TRateConverter Converter{nullptr};
    TBytesSource Source;

    TRateConverterFixture(const std::vector<int16_t>& Samples, int32_t Channels, int32_t In, int32_t Out,
                          int32_t Width = 30, TFilterWindowType Window = fwBlackman)
        : Source(Bytes16(Samples), 16, Channels, In) {
        Converter.SetOutSampleRate(Out);
        Converter.SetKernelWidth(Width);
        Converter.SetFilterWindow(Window);
        Converter.SetInput(&Source);
    }
};

struct TConversionCase {
    int32_t In;
    int32_t Out;
    int32_t Channels;
    int32_t Width;
    TFilterWindowType Window;
};

std::string CaseName(const testing::TestParamInfo<TConversionCase>& Info) {
    const TConversionCase& c = Info.param;
    return std::to_string(c.In) + "to" + std::to_string(c.Out) + (c.Channels == 1 ? "Mono" : "Stereo") + "K" +
           std::to_string(c.Width) + "W" + std::to_string(c.Window);
}

class RateConversionTest : public testing::TestWithParam<TConversionCase> {};

// Several chunks of loud input, delivered in odd pieces and read back in odd pieces: every output sample
// equals the definition, across chunk boundaries (carry and phase) and for each channel on its own.
TEST_P(RateConversionTest, MatchesTheFilterDefinitionOverWholeStreams) {
    const auto [in, out, channels, width, window] = GetParam();
    const std::vector<int16_t> input = LoudSignal(37003, channels, 7);
    TRateConverterFixture f(input, channels, in, out, width, window);
    f.Source.PieceSize = 1001;
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter, 4093));
    const std::vector<int16_t> expected =
        Reference(input, channels, in, out, KernelFor(in, out, width, window));
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_EQ(FirstDifference(output, expected), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateConversionTest,
    testing::Values(
        TConversionCase{44100, 22050, 1, 30, fwBlackman}, TConversionCase{44100, 22050, 2, 30, fwHann},
        TConversionCase{48000, 44100, 2, 30, fwBlackman}, TConversionCase{48000, 44100, 1, 7, fwHamming},
        TConversionCase{96000, 8000, 2, 64, fwBlackman}, TConversionCase{22050, 44100, 1, 30, fwHamming},
        TConversionCase{22050, 44100, 2, 30, fwBlackman}, TConversionCase{44100, 88200, 2, 30, fwHann},
        TConversionCase{8000, 88200, 1, 30, fwBlackman}, TConversionCase{11025, 48000, 2, 16, fwHamming},
        TConversionCase{44100, 44100, 1, 6, fwBlackman}, TConversionCase{44100, 44100, 2, 6, fwHamming},
        TConversionCase{22050, 22050, 1, 2, fwHann}),
    CaseName);

TEST(RateConverter, HalvingKeepsEverySecondSampleStartingWithTheFirst) {
    const std::vector<int16_t> input = NoiseFrames(16384 * 2, 1, 3);
    TRateConverterFixture f(input, 1, 44100, 22050);
    std::vector<int32_t> pieces;
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter, 65536, &pieces));
    EXPECT_EQ(f.Source.Requests.front(), 32768);
    EXPECT_EQ(pieces, (std::vector<int32_t>{16384, 16384}));

    const std::vector<double> h = KernelFor(44100, 22050, 30, fwBlackman);
    ASSERT_EQ(output.size(), 16384u);
    for (size_t i = 0; i < output.size(); i += 1111) {
        double s = 0;
        for (size_t k = 0; k < h.size() && k <= 2 * i; ++k)
            s += input[2 * i - k] * h[h.size() - 1 - k];
        EXPECT_EQ(output[i], Emitted(s)) << i;
    }
}

TEST(RateConverter, DoublingReadsHalfChunksAndStartsFromAnInterpolationWithZero) {
    const std::vector<int16_t> input(8192 * 3, 30000);
    TRateConverterFixture f(input, 1, 22050, 44100, 30, fwHamming);
    std::vector<int32_t> pieces;
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter, 65536, &pieces));
    EXPECT_EQ(f.Source.Requests.front(), 16384);
    EXPECT_EQ(pieces, (std::vector<int32_t>{32768, 32768, 32768}));

    // v(0) is the previous sample, 0; v(1) halfway to 30000. Hamming's first tap is not zero.
    const std::vector<double> h = KernelFor(22050, 44100, 30, fwHamming);
    EXPECT_EQ(output[0], 0);
    EXPECT_EQ(output[1], Emitted(15000 * h[0]));
    EXPECT_EQ(output[100], 30000);
}

TEST(RateConverter, FromFortyEightToFortyFourThousandDropsOneSampleInAboutTwelve) {
    const std::vector<int16_t> input = NoiseFrames(48000, 1, 11);
    TRateConverterFixture f(input, 1, 48000, 44100);
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter));
    EXPECT_EQ(output.size(), 44100u);

    // Match each output sample to the filtered input sample it came from, and look at the gaps.
    const std::vector<double> h = KernelFor(48000, 44100, 30, fwBlackman);
    std::vector<int64_t> dropped;
    size_t next = 0;
    for (int64_t j = 0; j < 48000 && next < output.size(); ++j) {
        double s = 0;
        for (int64_t k = 0; k < 30 && j - k >= 0; ++k)
            s += input[j - k] * h[29 - k];
        if (output[next] == Emitted(s))
            ++next;
        else
            dropped.push_back(j);
    }
    EXPECT_EQ(next, output.size());
    ASSERT_GT(dropped.size(), 3000u);
    EXPECT_EQ(dropped.front(), 1);
    for (size_t i = 1; i < dropped.size(); ++i) {
        const int64_t gap = dropped[i] - dropped[i - 1];
        EXPECT_TRUE(gap == 12 || gap == 13) << dropped[i];
    }
}

TEST(RateConverter, EqualRatesFilterAndDelayByOnePlusHalfTheKernel) {
    std::vector<int16_t> input(20000, 0);
    input[20] = 20000;
    input[16384 + 100] = -20000; // in the second chunk
    TRateConverterFixture f(input, 1, 44100, 44100, 6, fwHamming);
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter));
    ASSERT_EQ(output.size(), input.size());

    const std::vector<double> h = KernelFor(44100, 44100, 6, fwHamming);
    std::vector<int16_t> expected(input.size(), 0);
    for (size_t k = 0; k < 6; ++k) {
        expected[21 + k] = Emitted(20000 * h[k]);
        expected[16384 + 101 + k] = Emitted(-20000 * h[k]);
    }
    EXPECT_EQ(FirstDifference(output, expected), -1);
    EXPECT_EQ(std::max_element(output.begin(), output.end()) - output.begin(), 24);
}

// The interpolation numerators reach Out * 32768; full-scale steps must come out as full-scale levels.
TEST(RateConverter, FullScaleUpsamplingToEightyEightKilohertzDoesNotOverflow) {
    for (const int32_t in : {8000, 22050, 44100}) {
        std::vector<int16_t> input;
        for (int32_t block = 0; block < 8; ++block)
            input.insert(input.end(), 2000, block % 2 == 0 ? 32767 : -32768);
        TRateConverterFixture f(input, 1, in, 88200, 30, fwHann);
        const std::vector<int16_t> output = Samples16(ReadAll(f.Converter));
        const size_t perBlock = 2000 * 88200 / in;
        for (int32_t block = 0; block < 7; ++block)
            for (size_t i = block * perBlock + 100; i < (block + 1) * perBlock - 100; ++i)
                ASSERT_EQ(output[i], block % 2 == 0 ? 32767 : -32768) << in << " " << i;
    }
}

TEST(RateConverter, ClipsFilteredValuesBeyondTheSixteenBitRange) {
    // A full-scale square wave rings past both limits at every edge.
    std::vector<int16_t> input;
    for (int32_t i = 0; i < 4000; ++i)
        input.push_back((i / 50) % 2 == 0 ? 32767 : -32768);
    TRateConverterFixture f(input, 1, 44100, 44100, 30, fwHamming);
    const std::vector<int16_t> output = Samples16(ReadAll(f.Converter));

    const std::vector<double> h = KernelFor(44100, 44100, 30, fwHamming);
    int32_t above = 0;
    int32_t below = 0;
    for (size_t t = 1; t < output.size(); ++t) {
        double s = 0;
        for (size_t o = t >= 29 ? t - 29 : 0; o <= t; ++o)
            s += (o == 0 ? 0 : input[o - 1]) * h[t - o];
        if (s >= 32767.5) {
            ++above;
            EXPECT_EQ(output[t], 32767) << t;
        } else if (s < -32768.5) {
            ++below;
            EXPECT_EQ(output[t], -32768) << t;
        }
    }
    EXPECT_GT(above, 10);
    EXPECT_GT(below, 10);
}

// Rates a hair apart whose ratio rounds to 1 in 32 bits: the first interval yields two output frames,
// so the first full chunk yields one frame more than it took.
TEST(RateConverter, HoldsTheExtraFrameAChunkCanYield) {
    for (const int32_t channels : {1, 2}) {
        const std::vector<int16_t> input = NoiseFrames(32768 / (2 * channels), channels, 5, 32767);
        TRateConverterFixture f(input, channels, 20000000, 20000001);
        std::vector<int32_t> pieces;
        const std::vector<int16_t> output = Samples16(ReadAll(f.Converter, 65536, &pieces));
        EXPECT_EQ(pieces, std::vector<int32_t>{32768 + 2 * channels}) << channels;
        EXPECT_EQ(FirstDifference(output, Reference(input, channels, 20000000, 20000001,
                                                    KernelFor(20000000, 20000001, 30, fwBlackman))),
                  -1);
    }
}

TEST(RateConverter, ChunkSizeFollowsTheRatio) {
    struct {
        int32_t In, Out, Channels, Chunk;
    } const cases[] = {{44100, 22050, 1, 32768}, {48000, 44100, 2, 32768}, {44100, 44100, 1, 32768},
                       {22050, 44100, 2, 16384}, {11025, 44100, 1, 8192},  {8000, 44100, 2, 5944},
                       {8000, 88200, 1, 2972}};
    for (const auto& c : cases) {
        TRateConverterFixture f(std::vector<int16_t>(40000), c.Channels, c.In, c.Out);
        ReadAll(f.Converter);
        EXPECT_EQ(f.Source.Requests.front(), c.Chunk) << c.In << "->" << c.Out;
    }
}

TEST(RateConverter, SecondRunStartsWithZeroCarryAndPreviousSample) {
    for (const auto& [in, out] : {std::pair{44100, 22050}, {22050, 44100}, {44100, 44100}}) {
        TRateConverterFixture f(LoudSignal(20000, 2, 1), 2, in, out);
        ReadAll(f.Converter);
        const std::vector<int16_t> second = LoudSignal(20000, 2, 2);
        TBytesSource next(Bytes16(second), 16, 2, in);
        f.Converter.SetInput(&next);
        EXPECT_EQ(FirstDifference(Samples16(ReadAll(f.Converter)),
                                  Reference(second, 2, in, out, KernelFor(in, out, 30, fwBlackman))),
                  -1)
            << in << "->" << out;
    }
}

TEST(RateConverter, StereoChannelsAreFilteredIndependently) {
    for (const auto& [in, out] : {std::pair{48000, 44100}, {22050, 44100}}) {
        std::vector<int16_t> stereo = NoiseFrames(20000, 2, 9, 32767);
        for (size_t i = 1; i < stereo.size(); i += 2)
            stereo[i] = 0;
        TRateConverterFixture f(stereo, 2, in, out);
        const std::vector<int16_t> output = Samples16(ReadAll(f.Converter));
        ASSERT_FALSE(output.empty());
        for (size_t i = 1; i < output.size(); i += 2)
            ASSERT_EQ(output[i], 0) << i;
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
    ReadAll(f.Converter);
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

    TBytesSource source(std::vector<uint8_t>(100), 16, 1, 44100);
    converter.SetInput(&source);
    converter.BeginReading();
    converter.SetOutSampleRate(48000);
    converter.SetKernelWidth(40);
    EXPECT_EQ(converter.OutSampleRate(), 1);
    EXPECT_EQ(converter.KernelWidth(), 2);
    converter.EndReading();
    converter.SetOutSampleRate(48000);
    EXPECT_EQ(converter.OutSampleRate(), 48000);
}

TEST(RateConverter, Errors) {
    TRateConverter converter(nullptr);
    uint8_t buffer[16];
    EXPECT_EQ(ErrorOf([&] { converter.BeginReading(); }), "Input not assigned");
    EXPECT_EQ(ErrorOf([&] { converter.Channels(); }), "Input not assigned");
    EXPECT_EQ(ErrorOf([&] { converter.ReadData(buffer, 16); }), "The Stream is not opened");

    // A source claiming no sample rate gets an error, not a stalled phase; the source is left idle.
    TBytesSource silent(std::vector<uint8_t>(100), 16, 1, 0);
    converter.SetInput(&silent);
    EXPECT_EQ(ErrorOf([&] { converter.BeginReading(); }), "Invalid input sample rate");
    EXPECT_FALSE(converter.Busy());
    EXPECT_FALSE(silent.Busy());
}

TEST(RateConverter, InputShorterThanAFrameGivesNoData) {
    TRateConverterFixture f({}, 2, 22050, 44100);
    f.Source.Data = {1, 2, 3};
    EXPECT_TRUE(ReadAll(f.Converter).empty());
}

} // namespace
