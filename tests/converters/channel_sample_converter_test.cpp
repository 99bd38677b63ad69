#include "converter_harness.h"
#include "converters/ms_converter.h"
#include "converters/sample_converter.h"
#include "support/pipeline_doubles.h"

#include <gtest/gtest.h>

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
    std::vector<uint8_t> Input;
    std::vector<uint8_t> Output;
};

class SampleConverterTest : public testing::TestWithParam<TSampleCase> {};

TEST_P(SampleConverterTest, ConvertsSamples) {
    const TSampleCase& c = GetParam();
    TBytesSource source(c.Input, c.Bits, 2, 44100);
    TSampleConverter converter(nullptr);
    converter.SetInput(&source);
    EXPECT_EQ(ReadAll(converter), c.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleConverterTest,
    testing::Values(TSampleCase{16, Bytes16({-32768, -1, 0, 255, 32767}), {0, 127, 128, 128, 255}},
                    TSampleCase{8, {0, 128, 255}, Bytes16({-32768, 0, 32512})}));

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
}

} // namespace
