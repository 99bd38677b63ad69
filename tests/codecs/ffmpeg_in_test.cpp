// The FFmpeg source over files of every kind the ffmpeg program writes, its file information, and what it
// does with files it cannot decode or that are damaged or cut short.
#include "ffmpeg_fixture.h"
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/ffmpeg_file_info.h"
#include "codecs/ffmpeg_in.h"
#include "support/external_program.h"
#include "support/test_signals.h"

#include <filesystem>

namespace {

using FFmpegTests::SamplesNear;
using FlacOpusTests::DecodeFailure;
using FlacOpusTests::DecodeSamples;

class FFmpegInTest : public FFmpegTests::FFmpegTest {};

struct TFormat {
    const char* Name;
    std::vector<std::string> Arguments;
    // Largest difference from the original for lossless formats (dither of wider samples), -1 for lossy
    // ones, which are compared with ffmpeg's own decoding.
    int32_t Tolerance;
    const char* Description;
};

// Musepack is made by mpcenc and Monkey's Audio by JMAC, for which ffmpeg has no encoder; the rest by ffmpeg.
const std::vector<TFormat> Formats{
    {"aac.m4a", {"-c:a", "aac", "-b:a", "192k"}, -1, "Aac "},
    {"adts.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}, -1, "Aac "},
    {"alac.m4a", {"-c:a", "alac"}, 0, "Alac "},
    {"s16.aiff", {}, 0, "Aiff 1411kb 44100Hz Stereo"},
    {"s24.aif", {"-c:a", "pcm_s24be"}, 1, "Aiff 2117kb 44100Hz Stereo"},
    {"f32.aifc", {"-c:a", "pcm_f32be", "-f", "aiff"}, 1, "Aiff 2822kb 44100Hz Stereo"},
    {"pack.wv", {}, 0, "Wavpack "},
    {"wave.w64", {}, 0, "W64 1411kb 44100Hz Stereo"},
    {"true.tta", {}, 0, "Tta "},
    {"core.caf", {}, 0, "Caf 1411kb 44100Hz Stereo"},
    {"flac.mka", {"-c:a", "flac"}, 0, "Flac "},
    {"opus.webm", {"-c:a", "libopus", "-b:a", "96k"}, -1, "Opus "},
    {"wma2.wma", {"-c:a", "wmav2", "-b:a", "128k"}, -1, "Wmav2 128kb 44100Hz Stereo"},
    {"layer2.mp2", {"-c:a", "mp2", "-b:a", "192k"}, -1, "Mp2 192kb 44100Hz Stereo"},
    {"dolby.ac3", {"-c:a", "ac3", "-b:a", "192k"}, -1, "Ac3 192kb 44100Hz Stereo"},
    {"coherent.dts", {"-strict", "-2", "-c:a", "dca"}, -1, "Dts "},
    {"lossless.caf", {"-c:a", "alac"}, 0, "Alac "},
    {"musepack.mpc", {"--standard"}, -1, "Musepack8 "},
    {"monkey.ape", {}, 0, "Ape "},
};

TEST_F(FFmpegInTest, DecodesEveryFormatLikeFFmpeg) {
    const std::vector<int16_t> original = NoiseFrames(30000, 2, 7, 12000);
    for (const TFormat& format : Formats) {
        SCOPED_TRACE(format.Name);
        const std::string path = Make(format.Name, format.Arguments, original, 2, 44100);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(path);
        EXPECT_EQ(reader->BitsPerSample(), 16);
        EXPECT_EQ(reader->Channels(), 2);
        const std::vector<int16_t> decoded = DecodeSamples(*reader, 5000);
        EXPECT_EQ(reader->DamagedPackets(), 0);
        // The run's size is what it delivered.
        EXPECT_EQ(reader->Size(), static_cast<int64_t>(decoded.size() * 2));
        if (format.Tolerance >= 0) {
            EXPECT_EQ(reader->SampleRate(), 44100);
            EXPECT_TRUE(SamplesNear(decoded, original, format.Tolerance));
        } else {
            const std::vector<int16_t> reference = FFmpegDecode(path);
            // ffmpeg hands out an MP4's last AAC frame and a Musepack file's last 1152 frames whole; we
            // end them where the edit list (which ffmpeg itself wrote to the millisecond) and the
            // Musepack stream header do.
            const std::string name = format.Name;
            const size_t lastFrame = name == "aac.m4a" ? 2 * 1024 : name == "musepack.mpc" ? 2 * 1152 : 0;
            EXPECT_LE(decoded.size(), reference.size());
            EXPECT_GE(decoded.size() + lastFrame, reference.size());
            EXPECT_GT(VorbisTests::Correlation(decoded, reference), 0.999);
        }

        TFFmpegFileInfo info;
        ASSERT_TRUE(info.ReadFileInfo(path)) << info.RefusalReason();
        const std::string description = info.Description();
        EXPECT_EQ(description.substr(0, std::string(format.Description).size()), format.Description);
        EXPECT_EQ(description.substr(description.size() - 7), " Stereo") << description;
        EXPECT_EQ(description.find(" 0kb "), std::string::npos) << description;
        // CAF states whole ALAC packets of 4096 frames.
        EXPECT_NEAR(info.PlayTime(), 30000 / 44100.0, 0.1);
    }
}

// The stated length before the run is exact for the formats that keep it, so a run's progress is right.
TEST_F(FFmpegInTest, StatesTheExactLengthWhereTheFileKeepsIt) {
    const std::vector<int16_t> original = NoiseFrames(20000, 2, 3, 9000);
    for (const TFormat& format : Formats) {
        const std::string name = format.Name;
        // A Musepack file's length comes from its stream header: FFmpeg states it in whole blocks of
        // 73728 frames, none for this one.
        if (name != "alac.m4a" && name != "pack.wv" && name != "s16.aiff" && name != "musepack.mpc" &&
            name != "monkey.ape")
            continue;
        SCOPED_TRACE(name);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(Make(name, format.Arguments, original, 2, 44100));
        reader->BeginReading();
        EXPECT_EQ(reader->Size(), 20000 * 4);
        reader->EndReading();
    }
}

TEST_F(FFmpegInTest, KeepsEveryChannelWithItsSpeakers) {
    const std::vector<int16_t> original = NoiseFrames(8000, 6, 11, 10000);
    auto* reader = new TFFmpegIn(&Owner);
    reader->SetFileName(Make("six.wv", {}, original, 6, 48000));
    EXPECT_EQ(reader->Channels(), 6);
    // 5.1: the front three, the low frequencies and two surrounds.
    EXPECT_EQ(reader->ChannelMask() & 0xFu, 0xFu);
    EXPECT_EQ(__builtin_popcount(reader->ChannelMask()), 6);
    EXPECT_TRUE(SamplesNear(DecodeSamples(*reader), original, 0));
    // The next file, refused, has no speakers left over from this one.
    reader->SetFileName(Dir.Write("refused.wv", std::vector<uint8_t>(100, 0)));
    EXPECT_EQ(reader->Channels(), 0);
    EXPECT_EQ(reader->ChannelMask(), 0u);
}

TEST_F(FFmpegInTest, ReadsARangeOfSamplesExactly) {
    const std::vector<int16_t> original = NoiseFrames(40000, 2, 5, 12000);
    for (const char* name : {"range.m4a", "range.wv"}) {
        SCOPED_TRACE(name);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(
            Make(name, {"-c:a", std::string(name) == "range.m4a" ? "alac" : "wavpack"}, original, 2, 44100));
        reader->SetStartSample(12345);
        reader->SetEndSample(23456);
        const std::vector<int16_t> expected(original.begin() + 2 * 12345, original.begin() + 2 * 23456);
        EXPECT_TRUE(SamplesNear(DecodeSamples(*reader, 777), expected, 0));
        // Again, from a stream of the caller's.
        const std::vector<uint8_t> bytes = FileBytes(reader->FileName());
        const auto stream = VorbisTests::MemoryStreamOf(bytes);
        reader->AssignInputStream(stream.get());
        EXPECT_TRUE(SamplesNear(DecodeSamples(*reader), expected, 0));
    }
}

TEST_F(FFmpegInTest, RefusesWhatItCannotDecodeAndSaysWhy) {
    const std::string text = Dir.Write("notes.m4a", std::vector<uint8_t>(3000, 'x'));
    const std::string empty = Dir.Write("empty.wma", {});
    const std::string video = Dir.Path("video.mp4");
    ASSERT_EQ(RunProgram({FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=16x16:d=0.2", "-c:v", "mpeg4", video}),
              0);
    struct TCase {
        std::string Path;
        std::string Message;
    };
    const std::vector<TCase> cases{
        {text, "The file \"" + text + "\" is not in a format FFmpeg reads"},
        {empty, "The file \"" + empty + "\" is not in a format FFmpeg reads"},
        {video, "The file \"" + video + "\" holds no audio"},
        {Dir.Path("missing.ape"), "Cannot open file \"" + Dir.Path("missing.ape") + "\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(c.Path);
        EXPECT_EQ(reader->SampleRate(), 0);
        EXPECT_EQ(DecodeFailure(*reader).substr(0, c.Message.size()), c.Message);
        EXPECT_FALSE(reader->Busy());
        if (std::filesystem::exists(c.Path)) {
            TFFmpegFileInfo info;
            EXPECT_FALSE(info.ReadFileInfo(c.Path));
            EXPECT_EQ("The file \"" + c.Path + "\" " + info.RefusalReason(), c.Message);
            EXPECT_EQ(info.Description(), "");
        }
    }
}

// A file cut short fails its run instead of converting to a shorter file; one whose index was cut off is
// refused at once.
TEST_F(FFmpegInTest, FileCutShortFailsTheRun) {
    const std::vector<int16_t> original = NoiseFrames(60000, 2, 9, 12000);
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {"cut.wv", {}, "ends after"},
        {"cut.aiff", {}, "ends after"},
        {"cut.mpc", {}, "ends after"},
        {"cut.ape", {}, "ends after"},
        {"front.m4a", {"-c:a", "aac", "-movflags", "+faststart"}, "ends after"},
        {"back.m4a", {"-c:a", "alac"}, "is not in a format FFmpeg reads"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Make(c.Name, c.Arguments, original, 2, 44100);
        std::filesystem::resize_file(path, std::filesystem::file_size(path) * 6 / 10);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(path);
        EXPECT_NE(DecodeFailure(*reader).find(c.Message), std::string::npos) << DecodeFailure(*reader);
    }
}

TEST_F(FFmpegInTest, DamagedPacketsAreSkippedAndCounted) {
    const std::vector<int16_t> original = NoiseFrames(88200, 2, 13, 12000);
    const std::string path = Make("damaged.m4a", {"-c:a", "alac"}, original, 2, 44100);
    std::vector<uint8_t> bytes = FileBytes(path);
    // Garbage over a stretch of the audio data, which follows the file type box.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2000; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37);
    const std::string damaged = Dir.Write("damaged2.m4a", bytes);
    auto* reader = new TFFmpegIn(&Owner);
    reader->SetFileName(damaged);
    const std::vector<int16_t> decoded = DecodeSamples(*reader);
    EXPECT_GT(reader->DamagedPackets(), 0);
    EXPECT_LT(decoded.size(), original.size());
    EXPECT_GT(decoded.size(), original.size() / 2);
    // What comes before the damage is intact.
    EXPECT_TRUE(SamplesNear(std::vector<int16_t>(decoded.begin(), decoded.begin() + 20000),
                            std::vector<int16_t>(original.begin(), original.begin() + 20000), 0));
}

} // namespace
