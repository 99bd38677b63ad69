#include "fileinfo/mp3_stream_info.h"

#include "lame_mp3.h"
#include "platform/exceptions.h"
#include "support/id3_images.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> all;
    for (const auto& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Quiet first, loud later: a variable-bitrate stream whose first frames say little about its average.
std::vector<int16_t> QuietThenNoise(int32_t SampleRate, int32_t Channels, int32_t QuietSeconds,
                                    int32_t NoiseSeconds) {
    std::vector<int16_t> pcm = SineFrames(SampleRate * QuietSeconds, Channels, SampleRate, 440, 200);
    const std::vector<int16_t> noise = NoiseFrames(SampleRate * NoiseSeconds, Channels, 5);
    pcm.insert(pcm.end(), noise.begin(), noise.end());
    return pcm;
}

TMP3StreamInfo Read(const TScratchDir& Dir, const std::vector<uint8_t>& Bytes) {
    TMP3StreamInfo info;
    EXPECT_TRUE(info.ReadFileInfo(Dir.Write("case.mp3", Bytes)));
    return info;
}

TEST(Mp3StreamInfo, ConstantBitrateStereo) {
    TScratchDir dir;
    const TMP3StreamInfo info = Read(dir, LameMp3(SineFrames(441000, 2, 44100, 1000), {}));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.PlayLength(), 10);
    EXPECT_NEAR(info.PlayTime(), 10.0, 0.1);
    EXPECT_EQ(info.BitRate(), 128);
    EXPECT_EQ(info.SampleRate(), 44100);
    EXPECT_FALSE(info.IsMono());
}

// The "Info" frame of a constant-bitrate stream counts its own bytes; a short file must still show its rate.
TEST(Mp3StreamInfo, ShortConstantBitrateWithInfoHeaderKeepsItsRate) {
    TScratchDir dir;
    for (const int32_t bitrate : {64, 128}) {
        TLameOptions options;
        options.Bitrate = bitrate;
        options.XingHeader = true;
        const TMP3StreamInfo info = Read(dir, LameMp3(SineFrames(44100, 2, 44100, 1000), options));
        EXPECT_EQ(info.BitRate(), bitrate);
        EXPECT_EQ(info.PlayLength(), 1);
    }
}

// A large leading ID3v2 tag and the trailing ID3v1 and APE tags are no part of the stream: at 32 kbit/s a
// 40000-byte tag would otherwise add 10 seconds.
TEST(Mp3StreamInfo, TagsAreLeftOutOfTheLength) {
    TLameOptions options;
    options.Bitrate = 32;
    options.Channels = 1;
    options.SampleRate = 32000;
    const std::vector<uint8_t> stream = LameMp3(SineFrames(32000 * 3, 1, 32000, 500), options);
    std::vector<uint8_t> ape(32, 0);
    std::memcpy(ape.data(), "APETAGEX", 8);
    ape[8] = 0xD0; // version 2000
    ape[9] = 0x07;
    ape[12] = 32; // tag size: no items, just this footer
    TScratchDir dir;
    for (const bool footer : {false, true}) {
        const TMP3StreamInfo info = Read(
            dir, Joined({ID3v2TagImage(40000, footer), stream, ape, ID3v1TagImage({.SongName = "Title"})}));
        ASSERT_TRUE(info.IsValid());
        EXPECT_EQ(info.PlayLength(), 3) << footer;
        EXPECT_NEAR(info.PlayTime(), stream.size() * 8.0 / 32000, 1e-9) << footer;
        EXPECT_EQ(info.BitRate(), 32);
        EXPECT_EQ(info.SampleRate(), 32000);
        EXPECT_TRUE(info.IsMono());
    }
}

TEST(Mp3StreamInfo, VariableBitrateWithXingHeader) {
    TLameOptions options;
    options.Vbr = true;
    options.VbrQuality = 2;
    options.XingHeader = true;
    const std::vector<uint8_t> stream = LameMp3(QuietThenNoise(44100, 2, 4, 8), options);
    TScratchDir dir;
    for (const bool tagged : {false, true}) {
        const TMP3StreamInfo info =
            Read(dir, tagged ? Joined({ID3v2TagImage(20000), stream, ID3v1TagImage({})}) : stream);
        ASSERT_TRUE(info.IsValid());
        EXPECT_EQ(info.PlayLength(), 12) << tagged;
        EXPECT_NEAR(info.BitRate(), stream.size() * 8.0 / info.PlayTime() / 1000, 1.0) << tagged;
        EXPECT_EQ(info.SampleRate(), 44100);
        EXPECT_FALSE(info.IsMono());
    }
}

// MPEG-2 frames hold 576 samples, not 1152.
TEST(Mp3StreamInfo, VariableBitrateMonoAtHalfRate) {
    TLameOptions options;
    options.SampleRate = 22050;
    options.Channels = 1;
    options.Vbr = true;
    options.XingHeader = true;
    const std::vector<uint8_t> stream = LameMp3(QuietThenNoise(22050, 1, 2, 4), options);
    TScratchDir dir;
    const TMP3StreamInfo info = Read(dir, stream);
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.PlayLength(), 6);
    EXPECT_NEAR(info.BitRate(), stream.size() * 8.0 / info.PlayTime() / 1000, 1.0);
    EXPECT_EQ(info.SampleRate(), 22050);
    EXPECT_TRUE(info.IsMono());
}

// The same stream with its Xing frame turned into a VBRI frame (the Fraunhofer header at offset 36) gives
// the same frames, untrimmed: VBRI carries no LAME tag.
TEST(Mp3StreamInfo, VariableBitrateWithVbriHeader) {
    TLameOptions options;
    options.Vbr = true;
    options.XingHeader = true;
    std::vector<uint8_t> stream = LameMp3(QuietThenNoise(44100, 2, 3, 4), options);
    TScratchDir dir;
    const TMP3StreamInfo xing = Read(dir, stream);
    const auto tag =
        std::search(stream.begin(), stream.begin() + 64, std::begin("Xing"), std::end("Xing") - 1);
    ASSERT_EQ(tag - stream.begin(), 36);
    const std::vector<uint8_t> frames(tag + 8, tag + 12);
    const std::vector<uint8_t> bytes(tag + 12, tag + 16);
    std::fill(stream.begin() + 4, stream.begin() + 200, 0);
    const std::vector<uint8_t> vbri = Joined({{'V', 'B', 'R', 'I', 0, 1, 0x04, 0x62, 0, 75}, bytes, frames});
    std::copy(vbri.begin(), vbri.end(), stream.begin() + 36);

    const TMP3StreamInfo info = Read(dir, stream);
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.PlayLength(), 7);
    const uint32_t frameCount =
        uint32_t{frames[0]} << 24 | uint32_t{frames[1]} << 16 | uint32_t{frames[2]} << 8 | frames[3];
    EXPECT_DOUBLE_EQ(info.PlayTime(), frameCount * 1152.0 / 44100);
    EXPECT_EQ(info.BitRate(), xing.BitRate());
}

// LAME's tag gives the encoder's delay and padding: the length is what the encoder was given, to the
// sample, as the decoder trims it; a stream of nothing but its Info frame has no audio.
TEST(Mp3StreamInfo, LameTagGivesTheExactLength) {
    TScratchDir dir;
    struct TCase {
        bool Vbr;
        int32_t Channels;
        int32_t SampleRate;
        int32_t Frames;
    };
    for (const TCase& c : {TCase{false, 2, 44100, 441000}, TCase{true, 2, 44100, 100000},
                           TCase{false, 1, 22050, 33333}, TCase{true, 1, 48000, 48000}}) {
        SCOPED_TRACE(c.Frames);
        TLameOptions options;
        options.Vbr = c.Vbr;
        options.Channels = c.Channels;
        options.SampleRate = c.SampleRate;
        options.Bitrate = 64;
        options.XingHeader = true;
        const std::vector<uint8_t> mp3 =
            LameMp3(SineFrames(c.Frames, c.Channels, c.SampleRate, 1000), options);
        const TMP3StreamInfo info = Read(dir, mp3);
        EXPECT_DOUBLE_EQ(info.PlayTime(), static_cast<double>(c.Frames) / c.SampleRate);
    }

    TLameOptions options;
    options.XingHeader = true;
    std::vector<uint8_t> mp3 = LameMp3(SineFrames(44100, 2, 44100, 1000), options);
    mp3.resize(417); // the Info frame of 128 kbit/s at 44100 Hz
    TMP3StreamInfo info;
    EXPECT_FALSE(info.ReadFileInfo(dir.Write("info_only.mp3", mp3)));
    EXPECT_EQ(info.RefusalReason(), "no audio frames, only the header frame of an encoder");
}

// Junk in front of the first frame, up to a megabyte, does not hide the stream, nor does noise that holds
// false frame headers; the length leaves the junk out.
TEST(Mp3StreamInfo, StreamBehindJunkIsFound) {
    TScratchDir dir;
    const std::vector<uint8_t> mp3 = LameMp3(SineFrames(441000, 2, 44100, 1000), {});
    std::vector<uint8_t> noise(500000);
    uint32_t state = 1;
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    for (const std::vector<uint8_t>& junk : {std::vector<uint8_t>(100, 'x'), std::vector<uint8_t>(20000, 'x'),
                                             std::vector<uint8_t>(1000000, 0), noise}) {
        const TMP3StreamInfo info = Read(dir, Joined({junk, mp3}));
        ASSERT_TRUE(info.IsValid()) << junk.size();
        EXPECT_EQ(info.SampleRate(), 44100) << junk.size();
        EXPECT_EQ(info.BitRate(), 128) << junk.size();
        EXPECT_EQ(info.PlayLength(), 10) << junk.size();
    }
}

// A free-format stream's bitrate is what its frames' length carries.
TEST(Mp3StreamInfo, FreeFormatStream) {
    TScratchDir dir;
    TLameOptions options;
    options.FreeFormat = true;
    options.Bitrate = 200;
    const std::vector<uint8_t> mp3 = LameMp3(SineFrames(441000, 2, 44100, 1000), options);
    ASSERT_EQ(mp3[2] >> 4, 0);
    const TMP3StreamInfo info = Read(dir, mp3);
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.SampleRate(), 44100);
    EXPECT_EQ(info.BitRate(), 200);
    EXPECT_EQ(info.PlayLength(), 10);
}

TEST(Mp3StreamInfo, OtherFilesHaveNoStream) {
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"Empty", {}},
        {"Text", std::vector<uint8_t>(20000, 'x')},
        {"Zeros", std::vector<uint8_t>(20000, 0)},
        {"OnlyTags", Joined({ID3v2TagImage(3000), ID3v1TagImage({})})},
        {"TagLargerThanTheFile",
         Joined({ID3v2TagImage(30000), LameMp3(SineFrames(4410, 2, 44100, 300), {})})},
    };
    TScratchDir dir;
    for (auto [name, bytes] : files) {
        if (std::string(name) == "TagLargerThanTheFile")
            bytes.resize(20000);
        TMP3StreamInfo info;
        EXPECT_FALSE(info.ReadFileInfo(dir.Write("other.mp3", bytes))) << name;
        EXPECT_FALSE(info.IsValid()) << name;
        EXPECT_EQ(info.PlayLength(), 0) << name;
        EXPECT_EQ(info.BitRate(), 0) << name;
        EXPECT_EQ(info.SampleRate(), 0) << name;
        EXPECT_EQ(info.RefusalReason(), "no MPEG audio frames in the first megabyte") << name;
    }
}

TEST(Mp3StreamInfo, MissingFileRaisesTheOpenError) {
    TScratchDir dir;
    TMP3StreamInfo info;
    EXPECT_THROW(info.ReadFileInfo(dir.Path("missing.mp3")), EFOpenError);
}

} // namespace
