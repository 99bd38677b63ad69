// The MP3 decoder over streams whose channel mode changes on the way (files joined end to end), where every
// frame is written in the layout the header announces; over a first frame that promises far more audio than
// the file gives, which does not decide the memory set aside for it; and onto a destination that takes
// nothing, whose error the decoder keeps for its owner.
#include "mp3_test_support.h"

#include "support/pipeline_doubles.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

using namespace MP3Tests;

// Remembers the largest size it was given at once.
class TSizeRecordingStream : public TMemoryStream {
public:
    void SetSize(int64_t NewSize) override {
        LargestSize = std::max<int64_t>(LargestSize, NewSize);
        TMemoryStream::SetSize(NewSize);
    }
    std::atomic<int64_t> LargestSize{0};
};

// Takes no byte, like a device that is full.
class TRefusingStream : public TMemoryStream {
public:
    int32_t Write(const void*, int32_t) override { return 0; }
};

class MP3ToWavRegression : public MP3CodecTest {
protected:
    std::vector<uint8_t> Encoded(int32_t Channels, const std::string& Name) {
        TMP3Out encoder(nullptr);
        encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::JOINT_STEREO);
        return EncodeMp3(encoder, TwoToneFrames(22050, Channels, 44100, 440), Channels, 44100,
                         Dir.Path(Name));
    }
};

TEST_F(MP3ToWavRegression, JoinedMonoAndStereoFilesTakeTheFirstFramesLayout) {
    for (const int32_t first : {1, 2}) {
        SCOPED_TRACE(first == 1 ? "mono, then stereo" : "stereo, then mono");
        std::vector<uint8_t> joined = Encoded(first, "first.mp3");
        const std::vector<uint8_t> second = Encoded(3 - first, "second.mp3");
        const size_t secondFrames = Mp3Frames(second).size();
        joined.insert(joined.end(), second.begin(), second.end());

        const TDecodeResult decoded = DecodeToMemory(Dir.Write("joined.mp3", joined));
        ASSERT_TRUE(decoded.Success);
        const TWavData wav = ParseWav(decoded.Bytes);
        ASSERT_TRUE(wav.Valid);
        EXPECT_EQ(wav.Channels, first);
        EXPECT_EQ(wav.DataSize, decoded.Bytes.size() - 44);
        // Neither part's Info frame is audio; the first part's LAME tag trims the decoder's and encoder's
        // delay at the start and its padding at the end, which leaves the first part exact and the second
        // with its own delay and padding, in the first part's layout.
        EXPECT_EQ(wav.Frames(), 22050 + static_cast<int32_t>((secondFrames - 1) * 1152));
        // The second part's two tones are mixed to their mean in mono; its one tone is on both channels in
        // stereo.
        std::vector<int16_t> expected = TwoToneFrames(11025, 1, 44100, 440);
        if (first == 1) {
            const std::vector<int16_t> stereo = TwoToneFrames(11025, 2, 44100, 440);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
        }
        const std::vector<int16_t> tail(wav.Samples.end() - 11025 * first, wav.Samples.end());
        TWavData end = wav;
        end.Samples = tail;
        for (int32_t channel = 0; channel < first; ++channel)
            EXPECT_GT(BestCorrelation(expected, 1, 0, end, channel, 1200), 0.9);
    }
}

TEST_F(MP3ToWavRegression, EstimateFarBeyondTheAudioDoesNotSizeTheMemoryStream) {
    // One second at 32 kbit/s and 48 kHz behind 2 MB of undecodable bytes: the first frame makes that about
    // 100 MB of PCM, and the decode gives less than 200 kB.
    TMP3Out encoder(nullptr);
    encoder.SetBitRate(br32);
    encoder.SetSampleRate(sr48kHz);
    const std::vector<uint8_t> mp3 =
        EncodeMp3(encoder, TwoToneFrames(48000, 2, 48000, 440), 2, 48000, Dir.Path("low.mp3"));
    std::vector<uint8_t> bytes = mp3;
    bytes.resize(mp3.size() + (2u << 20), 0);
    const int64_t estimate = EstimateWavDataSize(32000, 48000, 2, static_cast<int64_t>(bytes.size()));
    ASSERT_GT(estimate, 90 << 20);

    TSizeRecordingStream stream;
    TMP3ToWav decoder(nullptr);
    decoder.SetInputFile(Dir.Write("padded.mp3", bytes));
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_GT(stream.LargestSize, 44);
    EXPECT_LE(stream.LargestSize, (64 << 20) + 44);
    const TWavData wav = ParseWav({stream.Memory(), stream.Memory() + stream.Size()});
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.DataSize, stream.Size() - 44);
    EXPECT_EQ(wav.Frames(), static_cast<int32_t>(Mp3Frames(mp3).size() * 1152));
}

TEST_F(MP3ToWavRegression, DecodeEndedByAnErrorKeepsItsMessage) {
    const std::string source = Dir.Write("tone.mp3", Encoded(2, "tone.mp3"));
    TMP3ToWav decoder(nullptr);
    EXPECT_EQ(decoder.DecodeError(), "");
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "fine");
        TRefusingStream refusing;
        TMemoryStream fine;
        decoder.SetInputFile(source);
        decoder.AssignOutputStream(full ? &refusing : &fine);
        decoder.StartDecoding();
        ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
        EXPECT_EQ(decoder.DecodeError(), full ? "Stream write error" : "");
    }
}

} // namespace
