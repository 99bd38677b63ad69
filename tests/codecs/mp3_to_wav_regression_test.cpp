// The MP3 decoder over streams whose channel mode changes on the way (files joined end to end): every frame
// is written in the layout the header announces, so the data stays what it says it is.
#include "mp3_test_support.h"

#include <string>

namespace {

using namespace MP3Tests;

class MP3ToWavRegression : public MP3CodecTest {
protected:
    std::vector<uint8_t> Encoded(int32_t Channels, const std::string& Name) {
        TMP3Out encoder(nullptr);
        encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::JOINT_STEREO);
        return EncodeMp3(encoder, TwoToneFrames(22050, Channels, 44100, 440), Channels, 44100,
                         Dir.Path(Name));
    }
};

TEST_F(MP3ToWavRegression, JoinedMonoAndStereoFilesKeepTheFirstFramesLayout) {
    for (const int32_t first : {1, 2}) {
        SCOPED_TRACE(first == 1 ? "mono, then stereo" : "stereo, then mono");
        std::vector<uint8_t> joined = Encoded(first, "first.mp3");
        const size_t firstFrames = Mp3Frames(joined).size();
        const std::vector<uint8_t> second = Encoded(3 - first, "second.mp3");
        const size_t secondFrames = Mp3Frames(second).size();
        joined.insert(joined.end(), second.begin(), second.end());

        const TDecodeResult decoded = DecodeToMemory(Dir.Write("joined.mp3", joined));
        ASSERT_TRUE(decoded.Success);
        const TWavData wav = ParseWav(decoded.Bytes);
        ASSERT_TRUE(wav.Valid);
        EXPECT_EQ(wav.Channels, first);
        EXPECT_EQ(wav.DataSize, decoded.Bytes.size() - 44);
        // Each frame of either part gives 1152 frames of the first part's layout.
        EXPECT_EQ(wav.Frames(), static_cast<int32_t>((firstFrames + secondFrames) * 1152));
        // The second part is still the tone of its first channel (on both channels when it was mono).
        const std::vector<int16_t> tail(wav.Samples.end() - 11025 * first, wav.Samples.end());
        TWavData end = wav;
        end.Samples = tail;
        EXPECT_GT(BestCorrelation(TwoToneFrames(11025, 1, 44100, 440), 1, 0, end, 0, 1200), 0.9);
    }
}

} // namespace
