// The file input base: sample ranges, open nesting, duration rounding, busy refusal.
#include "pipeline/audio_input.h"

#include <gtest/gtest.h>

namespace {

// A file input over nothing: frames of silence with the given parameters.
class TFakeFileIn : public TAudioFileIn {
public:
    TFakeFileIn(int32_t Rate, int32_t ChannelCount, int32_t Bits, int64_t Frames)
        : TAudioFileIn(nullptr), FRate(Rate), FChannels(ChannelCount), FBits(Bits), FFrames(Frames) {}

    int32_t ReadData(uint8_t*, int32_t) override { return 0; }
    int32_t Opens = 0;
    int64_t SeekedTo = -1;
    bool IsOpen() const { return OpenCount > 0; }

protected:
    void OpenSource() override {
        if (OpenCount == 0) {
            ++Opens;
            FileSampleRate = FRate;
            FileChannels = FChannels;
            FileBitsPerSample = FBits;
            TotalSamples = FFrames;
            FSize = FFrames * FChannels * (FBits / 8);
        }
        ++OpenCount;
    }
    void CloseSource() override {
        if (OpenCount > 0)
            --OpenCount;
    }
    void SeekToSample(int64_t Frame) override { SeekedTo = Frame; }

private:
    int32_t FRate, FChannels, FBits;
    int64_t FFrames;
};

// Sizes past 2^31 and 2^32 bytes are those of recordings of some hours (16-bit stereo: 3 h 23 min and
// 6 h 46 min at 44.1 kHz).
TEST(FileInput, SampleRangesSetSize) {
    struct Case {
        int64_t Frames, Start, End, Size, Seek;
    };
    for (const Case c :
         {Case{5000, 0, -1, 20000, -1}, Case{5000, 0, 1000, 4000, -1}, Case{5000, 100, -1, 19600, 100},
          Case{1200000000, 0, 600000000, 2400000000, -1}, Case{1200000000, 100, -1, 4799999600, 100},
          Case{1200000000, 1100000000, 1199999999, 399999996, 1100000000}}) {
        SCOPED_TRACE(c.Frames);
        TFakeFileIn input(44100, 2, 16, c.Frames);
        input.SetFileName("x.wav");
        input.SetStartSample(c.Start);
        input.SetEndSample(c.End);
        input.BeginReading();
        EXPECT_EQ(input.Size(), c.Size);
        EXPECT_EQ(input.SeekedTo, c.Seek);
        EXPECT_EQ(input.Position(), 0);
        input.EndReading();
        EXPECT_FALSE(input.IsOpen());
    }
}

TEST(FileInput, RefusesSecondBeginAndMissingName) {
    TFakeFileIn input(44100, 2, 16, 10);
    try {
        input.BeginReading();
        FAIL();
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "The file name is not assigned");
    }
    input.SetFileName("x.wav");
    input.BeginReading();
    try {
        input.BeginReading();
        FAIL();
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "The component is Busy");
    }
    // A parameter asked during the run reuses the open source.
    EXPECT_EQ(input.SampleRate(), 44100);
    EXPECT_EQ(input.Opens, 1);
    input.ResetInput();
    EXPECT_FALSE(input.Busy());
    EXPECT_FALSE(input.IsOpen());
}

TEST(FileInput, DurationRoundsHalfToEven) {
    struct Case {
        int32_t Rate, Channels, Bits;
        int64_t Frames;
        int32_t Seconds;
    };
    // The last two are 4 h 43 min (3 GB) and 10 h (6.35 GB) of 16-bit stereo.
    for (const Case c : {Case{1000, 1, 16, 2500, 2}, Case{1000, 1, 16, 3500, 4}, Case{1000, 2, 8, 1499, 1},
                         Case{0, 2, 16, 1000, 0}, Case{1000, 0, 16, 1000, 0}, Case{1000, 2, 0, 1000, 0},
                         Case{44100, 2, 16, 748818000, 16980}, Case{44100, 2, 16, 1587600000, 36000}}) {
        TFakeFileIn input(c.Rate, c.Channels, c.Bits, c.Frames);
        EXPECT_EQ(input.DurationSeconds(), c.Seconds) << c.Rate << " " << c.Frames;
        EXPECT_FALSE(input.IsOpen());
    }
}

} // namespace
