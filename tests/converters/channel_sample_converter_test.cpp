#include "converter_harness.h"
#include "converters/ms_converter.h"
#include "converters/sample_converter.h"
#include "support/pipeline_doubles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct TMSCase {
    int32_t Channels;
    TMSConverterMode Mode;
    std::vector<int16_t> Input;
    std::vector<int16_t> Output;
};

class MSConverterTest : public testing::TestWithParam<TMSCase> {};

TEST_P(MSConverterTest, ConvertsFrames) {
    const TMSCase& c = GetParam();
    TBytesSource source(Bytes16(c.Input), 16, c.Channels, 44100);
    TMSConverter converter(nullptr);
    converter.SetMode(c.Mode);
    converter.SetInput(&source);
    EXPECT_EQ(Samples16(ReadAll(converter)), c.Output);
}

INSTANTIATE_TEST_SUITE_P(Cases, MSConverterTest,
                         testing::Values(
                             // The mean truncates toward zero and its sum cannot overflow.
                             TMSCase{2, msmMonoToBoth, {1000, 1001, -1, -2}, {1000, -1}},
                             TMSCase{2,
                                     msmMonoToBoth,
                                     {32767, 32767, -32768, -32768, 32767, -32768, -3, 0},
                                     {32767, -32768, 0, -1}},
                             TMSCase{2, msmMonoToLeft, {10, 20}, {15}}, // Mode plays no part in stereo input
                             TMSCase{1, msmMonoToBoth, {500, -32768}, {500, 500, -32768, -32768}},
                             TMSCase{1, msmMonoToLeft, {500, 7}, {0, 500, 0, 7}},
                             TMSCase{1, msmMonoToRight, {500, 7}, {500, 0, 7, 0}}));

struct TSampleCase {
    int32_t Bits;
    int32_t Channels;
    std::vector<uint8_t> Input;
    std::vector<uint8_t> Output;
};

class SampleConverterTest : public testing::TestWithParam<TSampleCase> {};

TEST_P(SampleConverterTest, ConvertsSamples) {
    const TSampleCase& c = GetParam();
    TBytesSource source(c.Input, c.Bits, c.Channels, 44100);
    TSampleConverter converter(nullptr);
    converter.SetInput(&source);
    EXPECT_EQ(ReadAll(converter), c.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleConverterTest,
    testing::Values(
        TSampleCase{16, 2, Bytes16({-32768, -1, 0, 255, 32767}), {0, 127, 128, 128, 255}},
        TSampleCase{8, 2, {0, 128, 255}, Bytes16({-32768, 0, 32512})},
        TSampleCase{8, 6, {0, 128, 255, 1, 127, 129}, Bytes16({-32768, 0, 32512, -32512, -256, 256})},
        TSampleCase{16, 6, Bytes16({-32768, 0, 32512, -32512, -256, 256}), {0, 128, 255, 1, 127, 129}}));

// 16-bit samples widened for an output that keeps a wider source's size: exact, the low bytes zero, over
// many chunks whose output is larger than their input.
TEST(SampleConverterWide, SixteenBitsBecomeWiderSamplesExactly) {
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 40001; ++i)
        samples.push_back(static_cast<int16_t>(i * 1237));
    samples.back() = -32768;
    struct TCase {
        int32_t Bits;
        bool Float;
    };
    for (const TCase c : {TCase{24, false}, TCase{32, false}, TCase{32, true}}) {
        SCOPED_TRACE(testing::Message() << c.Bits << (c.Float ? " float" : ""));
        TBytesSource source(Bytes16(samples), 16, 2, 44100);
        source.PieceSize = 999;
        TSampleConverter converter(nullptr);
        converter.SetWideSize(c.Bits, c.Float);
        converter.SetInput(&source);
        EXPECT_EQ(converter.BitsPerSample(), c.Bits);
        const std::vector<uint8_t> out = ReadAll(converter, 777);
        const size_t width = static_cast<size_t>(c.Bits / 8);
        ASSERT_EQ(out.size(), samples.size() * width);
        for (size_t i = 0; i < samples.size(); ++i) {
            if (c.Float) {
                float value = 0;
                std::memcpy(&value, &out[i * width], sizeof value);
                ASSERT_EQ(value, samples[i] / 32768.0f) << i;
                continue;
            }
            int32_t value = 0;
            for (size_t b = 0; b < width; ++b)
                value |= static_cast<int32_t>(out[i * width + b]) << (8 * b);
            // Shifted back, the sample is the 16-bit one.
            ASSERT_EQ(static_cast<int16_t>(static_cast<uint32_t>(value) >> (8 * (width - 2))), samples[i])
                << i;
            ASSERT_EQ(value & ((1 << (8 * (width - 2))) - 1), 0) << i;
        }
    }
}

// Layouts in WAV order: one frame for each sounding channel, with that channel at 10000 and the others
// silent, then a frame with every channel at full scale and one at negative full scale. Stereo takes
// front left and right in full and centre and surrounds at -3 dB; mono is the mean of that stereo; LFE is
// left out; then the gains are scaled so that full scale on every channel is full scale out.
struct TDownmixCase {
    const char* Layout;
    int32_t Channels;
    uint32_t Mask;
    int32_t OutChannels;
    std::vector<int32_t> Sounding;
    std::vector<int16_t> Output;
};

class DownmixTest : public testing::TestWithParam<TDownmixCase> {};

constexpr int16_t Max = 32767;
constexpr int16_t Min = -32768;

TEST_P(DownmixTest, MixesEachChannelIntoItsPlace) {
    const TDownmixCase& c = GetParam();
    std::vector<int16_t> input;
    for (const int32_t channel : c.Sounding)
        for (int32_t i = 0; i < c.Channels; ++i)
            input.push_back(i == channel ? 10000 : 0);
    input.insert(input.end(), static_cast<size_t>(c.Channels), Max);
    input.insert(input.end(), static_cast<size_t>(c.Channels), Min);
    TBytesSource source(Bytes16(input), 16, c.Channels, 48000);
    source.Mask = c.Mask;
    TMSConverter converter(nullptr);
    converter.SetOutChannels(c.OutChannels);
    converter.SetInput(&source);
    EXPECT_EQ(converter.Channels(), c.OutChannels);
    EXPECT_EQ(Samples16(ReadAll(converter)), c.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DownmixTest,
    testing::Values(
        // 5.1 is L R C LFE BL BR; the left sum is 1 + 2 x 0.7071 = 2.4142.
        TDownmixCase{"5.1 to stereo",
                     6,
                     0,
                     2,
                     {0, 1, 2, 3, 4, 5},
                     {4142, 0, 0, 4142, 2929, 2929, 0, 0, 2929, 0, 0, 2929, Max, Max, Min, Min}},
        TDownmixCase{"5.1 to mono", 6, 0, 1, {0, 2, 3, 4}, {2071, 2929, 0, 1464, Max, Min}},
        // Side surrounds by mask mix as the back ones do.
        TDownmixCase{"5.1 side", 6, 0x60F, 2, {4, 5}, {2929, 0, 0, 2929, Max, Max, Min, Min}},
        TDownmixCase{"3.0", 3, 0, 2, {2, 0}, {4142, 4142, 5858, 0, Max, Max, Min, Min}},
        TDownmixCase{"quad", 4, 0, 2, {0, 2}, {5858, 0, 4142, 0, Max, Max, Min, Min}},
        // Four channels that a mask makes L R C LFE.
        TDownmixCase{"3.1 by mask", 4, 0xF, 2, {2, 3}, {4142, 4142, 0, 0, Max, Max, Min, Min}},
        // 7.1 is L R C LFE BL BR SL SR; the left sum is 1 + 3 x 0.7071 = 3.1213.
        TDownmixCase{"7.1", 8, 0, 2, {0, 7}, {3204, 0, 0, 2265, Max, Max, Min, Min}},
        // Two channels that are not left and right are mixed by their positions, not averaged; a gain
        // sum below 1 is not raised.
        TDownmixCase{"centre and LFE", 2, 0xC, 2, {0, 1}, {7071, 7071, 0, 0, 23170, 23170, -23170, -23170}},
        TDownmixCase{"centre and LFE to mono", 2, 0xC, 1, {0, 1}, {7071, 0, 23170, -23170}},
        // A channel the mask gives no position goes to both sides.
        TDownmixCase{"unpositioned", 3, 0x3, 2, {2, 0}, {3333, 3333, 6667, 0, Max, Max, Min, Min}},
        // Mono and plain stereo asked for themselves pass through.
        TDownmixCase{"mono kept", 1, 0, 1, {0}, {10000, Max, Min}},
        TDownmixCase{"stereo kept", 2, 0, 2, {0, 1}, {10000, 0, 0, 10000, Max, Max, Min, Min}},
        TDownmixCase{"mono to stereo", 1, 0, 2, {0}, {10000, 10000, Max, Max, Min, Min}}),
    [](const testing::TestParamInfo<TDownmixCase>& Info) {
        std::string name = Info.param.Layout;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// 5.1 over many chunks, read in odd pieces both ways: every chunk holds whole frames (32760 of the 32768
// bytes), so each output frame comes from one input frame. Left and right carry ramps, LFE noise that
// must vanish.
TEST(MSConverter, DownmixKeepsFramesWholeAcrossChunks) {
    std::vector<int16_t> input;
    std::vector<int16_t> expected;
    const double gain = std::sqrt(2.0) - 1; // 1 / (1 + 2 x 0.7071)
    for (int32_t i = 0; i < 50001; ++i) {
        const auto left = static_cast<int16_t>(i % 65536 - 32768);
        const auto right = static_cast<int16_t>(-(i * 7 % 32768));
        input.insert(input.end(), {left, right, 0, static_cast<int16_t>(i * 7919), 0, 0});
        expected.push_back(static_cast<int16_t>(std::nearbyint(left * gain)));
        expected.push_back(static_cast<int16_t>(std::nearbyint(right * gain)));
    }
    TBytesSource source(Bytes16(input), 16, 6, 48000);
    source.PieceSize = 999;
    TMSConverter converter(nullptr);
    converter.SetOutChannels(2);
    converter.SetInput(&source);
    EXPECT_EQ(FirstDifference(Samples16(ReadAll(converter, 1001)), expected), -1);
    EXPECT_EQ(source.Requests.front(), 32760);
}

// A trailing partial frame (only at the end of a malformed source) yields nothing rather than half a frame.
TEST(InPlaceConverters, DropATrailingPartialFrame) {
    TBytesSource stereo(Bytes16({100, 200, 300}), 16, 2, 44100);
    TMSConverter ms(nullptr);
    ms.SetInput(&stereo);
    EXPECT_EQ(Samples16(ReadAll(ms)), std::vector<int16_t>{150});

    TBytesSource mono({1, 2, 3}, 16, 1, 44100);
    ms.SetInput(&mono);
    EXPECT_EQ(ReadAll(ms).size(), 4u);

    TBytesSource odd({0x00, 0x80, 0x7f}, 16, 1, 44100);
    TSampleConverter sample(nullptr);
    sample.SetInput(&odd);
    EXPECT_EQ(ReadAll(sample), std::vector<uint8_t>{0x00});
}

// Many chunks, in odd pieces both ways: every byte of 8-bit data survives 8 -> 16 -> 8 bits, and the
// doubling stages read half chunks while the halving ones read whole chunks.
TEST(InPlaceConverters, EightBitsToSixteenAndBackGivesTheSameBytes) {
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < 100001; ++i)
        data.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    TBytesSource source(data, 8, 1, 8000);
    source.PieceSize = 999;
    TSampleConverter up(nullptr);
    TSampleConverter down(nullptr);
    up.SetInput(&source);
    down.SetInput(&up);
    EXPECT_EQ(up.BitsPerSample(), 16);
    EXPECT_EQ(down.BitsPerSample(), 8);
    EXPECT_EQ(ReadAll(down, 777), data);
    EXPECT_EQ(source.Requests.front(), 16384);
    EXPECT_EQ(down.Size(), 100001);
}

TEST(InPlaceConverters, MonoToStereoAndBackOverManyChunks) {
    std::vector<int16_t> mono;
    for (int32_t i = 0; i < 50001; ++i)
        mono.push_back(static_cast<int16_t>(i * 37));
    TBytesSource source(Bytes16(mono), 16, 1, 22050);
    TMSConverter toStereo(nullptr);
    TMSConverter toMono(nullptr);
    toStereo.SetInput(&source);
    toMono.SetInput(&toStereo);
    EXPECT_EQ(toStereo.Channels(), 2);
    EXPECT_EQ(toMono.Channels(), 1);
    EXPECT_EQ(toMono.SampleRate(), 22050);
    EXPECT_EQ(Samples16(ReadAll(toMono, 1001)), mono);
    EXPECT_EQ(source.Requests.front(), 16384);
}

TEST(MSConverter, ModeChangesApplyFromTheNextChunk) {
    TBytesSource source(Bytes16(std::vector<int16_t>(16384, 9)), 16, 1, 44100);
    TMSConverter converter(nullptr);
    converter.SetInput(&source);
    converter.BeginReading();
    std::vector<uint8_t> bytes(4);
    ASSERT_EQ(converter.ReadData(bytes.data(), 4), 4);
    converter.SetMode(msmMonoToRight);
    uint8_t buffer[4];
    while (const int32_t n = converter.ReadData(buffer, 4))
        bytes.insert(bytes.end(), buffer, buffer + n);
    converter.EndReading();
    const std::vector<int16_t> frames = Samples16(bytes);
    ASSERT_EQ(frames.size(), 2u * 16384);
    EXPECT_EQ(frames[2 * 8191 + 1], 9); // last frame of the first chunk: both
    EXPECT_EQ(frames[2 * 8192], 9);     // first frame of the second chunk: right only
    EXPECT_EQ(frames[2 * 8192 + 1], 0);
}

// The estimates keep 64 bits: 3 GB of 8-bit mono doubles past 2^32, 5 GB of 16-bit stereo halves past 2^31.
TEST(InPlaceConverters, Sizes) {
    struct {
        int32_t Bits, Channels;
        int64_t InputBytes;
        bool Unknown;
        int64_t MS, Sample;
    } const cases[] = {{16, 2, 100000, false, 50000, 50000},
                       {16, 1, 1000, false, 2000, 500},
                       {16, 1, 1001, false, 2002, 500},
                       {8, 2, 1000, false, 500, 2000},
                       {16, 2, 1000, true, -1, -1},
                       {16, 6, 120000, false, 20000, 60000},
                       {8, 1, 3000000000, false, 6000000000, 6000000000},
                       {16, 2, 5000000000, false, 2500000000, 2500000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.InputBytes);
        TPatternSource source(nullptr, c.InputBytes, 4096);
        source.Bits = c.Bits;
        source.ChannelCount = c.Channels;
        source.UnknownSize = c.Unknown;
        TMSConverter ms(nullptr);
        TSampleConverter sample(nullptr);
        ms.SetInput(&source);
        sample.SetInput(&source);
        ms.BeginReading();
        EXPECT_EQ(ms.Size(), c.MS);
        ms.EndReading();
        sample.BeginReading();
        EXPECT_EQ(sample.Size(), c.Sample);
        sample.EndReading();
    }
}

// Position follows the input's in proportion to the sizes, also past 2^32 bytes.
TEST(InPlaceConverters, PositionPastFourGigabytes) {
    TPatternSource source(nullptr, 3000000000, 4096);
    source.Bits = 8;
    source.ChannelCount = 1;
    source.SkipPerRead = 600000000 - 4096;
    TSampleConverter sample(nullptr);
    sample.SetInput(&source);
    sample.BeginReading();
    uint8_t buffer[4096];
    ASSERT_EQ(sample.ReadData(buffer, sizeof buffer), 4096);
    // One chunk of 16384 input bytes took four reads.
    EXPECT_EQ(source.Position(), 2400000000);
    EXPECT_EQ(sample.Position(), 4800000000);
    while (sample.ReadData(buffer, sizeof buffer) != 0) {
    }
    EXPECT_EQ(sample.Position(), 6000000000);
    sample.EndReading();
}

TEST(InPlaceConverters, ParametersAndErrors) {
    TMSConverter ms(nullptr);
    TSampleConverter sample(nullptr);
    EXPECT_EQ(ms.Mode(), msmMonoToBoth);
    EXPECT_EQ(ms.BitsPerSample(), 16);
    EXPECT_EQ(ms.DurationSeconds(), 0);
    EXPECT_EQ(sample.DurationSeconds(), 0);
    uint8_t buffer[4];
    for (TAudioConverter* converter : std::initializer_list<TAudioConverter*>{&ms, &sample}) {
        EXPECT_EQ(ErrorOf([&] { converter->BeginReading(); }), "Input not assigned");
        EXPECT_EQ(ErrorOf([&] { converter->Channels(); }), "Input not assigned");
        EXPECT_EQ(ErrorOf([&] { converter->SampleRate(); }), "Input not assigned");
        EXPECT_EQ(ErrorOf([&] { converter->ReadData(buffer, 4); }), "The Stream is not opened");
    }
    EXPECT_EQ(ErrorOf([&] { sample.BitsPerSample(); }), "Input not assigned");

    TBytesSource source({}, 16, 2, 32000);
    ms.SetInput(&source);
    sample.SetInput(&source);
    EXPECT_EQ(ms.Channels(), 1);
    EXPECT_EQ(ms.SampleRate(), 32000);
    EXPECT_EQ(sample.BitsPerSample(), 8);
    EXPECT_EQ(sample.Channels(), 2);
    EXPECT_EQ(sample.SampleRate(), 32000);
    source.Bits = 8;
    source.ChannelCount = 1;
    EXPECT_EQ(ms.Channels(), 2);
    EXPECT_EQ(sample.BitsPerSample(), 16);

    // The positions pass through a converter that keeps the channels; mono and stereo are plain.
    source.ChannelCount = 6;
    source.Mask = 0x60F;
    EXPECT_EQ(sample.ChannelMask(), 0x60Fu);
    EXPECT_EQ(ms.ChannelMask(), 0u);
    EXPECT_EQ(ms.Channels(), 1);
    EXPECT_EQ(ms.OutChannels(), 0);
    for (const int32_t ignored : {3, -1})
        ms.SetOutChannels(ignored);
    EXPECT_EQ(ms.OutChannels(), 0);
    ms.SetOutChannels(2);
    EXPECT_EQ(ms.Channels(), 2);
    ms.BeginReading();
    ms.SetOutChannels(1);
    EXPECT_EQ(ms.Channels(), 2);
    ms.EndReading();

    for (const int32_t channels : {0, 16385}) {
        source.ChannelCount = channels;
        EXPECT_EQ(ErrorOf([&] { ms.BeginReading(); }),
                  "Cannot convert audio of " + std::to_string(channels) + " channels.");
        EXPECT_FALSE(ms.Busy());
        EXPECT_FALSE(source.Busy());
    }
}

} // namespace
