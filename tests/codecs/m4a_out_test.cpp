// The M4A writer: AAC that ffmpeg and our own FFmpeg source decode to the exact length, its bitrate, the
// inputs it refuses, and FFmpeg's libraries missing for the FFmpeg source and the writer alike.
#include "ffmpeg_fixture.h"
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/bindings/avcodec_library.h"
#include "codecs/bindings/avformat_library.h"
#include "codecs/bindings/avutil_library.h"
#include "codecs/bindings/codec_libraries.h"
#include "codecs/ffmpeg_file_info.h"
#include "codecs/ffmpeg_in.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "support/library_modules.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/test_signals.h"

#include <filesystem>

namespace {

using FlacOpusTests::DecodeFailure;
using FlacOpusTests::DecodeSamples;

class M4AOutTest : public FFmpegTests::FFmpegTest {
protected:
    // Encodes Samples into Name; the path, empty when the run failed.
    std::string Encode(const std::string& Name, const std::vector<int16_t>& Samples, int32_t Channels,
                       int32_t Rate, int32_t Bitrate = 192) {
        auto* source = new TPcmSource(&Owner, Samples, Channels, Rate);
        source->PieceSize = 3001;
        auto* out = new TM4AOut(&Owner);
        out->SetBitrate(Bitrate);
        out->SetFileName(Dir.Path(Name));
        const TRunResult run = RunToEnd(*out, *source);
        EXPECT_TRUE(run.Done) << run.Error;
        EXPECT_EQ(source->Begins.load(), source->Ends.load());
        return run.Done ? Dir.Path(Name) : "";
    }
};

// The encoder's delay and the length are in the file's edit list: our source gives back exactly the frames
// written, for lengths that fill no whole AAC frame. FFmpeg 5.1's own demuxer applies the delay but ends
// with the last frame whole.
TEST_F(M4AOutTest, DecodersGiveBackTheExactLength) {
    struct TCase {
        int32_t Frames, Channels, Rate;
    };
    // 100 Hz passes the low-frequency channel of 5.1 too.
    const std::vector<TCase> cases{{30001, 2, 44100}, {1500, 1, 48000}, {9000, 1, 8000}, {12345, 6, 48000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Frames) + " frames, " + std::to_string(c.Channels) + " channels");
        const std::vector<int16_t> original = SineFrames(c.Frames, c.Channels, c.Rate, 100);
        const std::string path = Encode("exact.m4a", original, c.Channels, c.Rate);
        const std::vector<int16_t> reference = FFmpegDecode(path);
        const size_t wholeFrames = (static_cast<size_t>(c.Frames) + 1023) / 1024 * 1024;
        EXPECT_EQ(reference.size(), wholeFrames * static_cast<size_t>(c.Channels));
        EXPECT_GT(VorbisTests::Correlation(reference, original), 0.98) << "the delay is not left out";
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(path);
        EXPECT_EQ(reader->SampleRate(), c.Rate);
        EXPECT_EQ(reader->Channels(), c.Channels);
        const std::vector<int16_t> decoded = DecodeSamples(*reader);
        EXPECT_EQ(decoded.size(), original.size());
        if (c.Frames > 1000) {
            EXPECT_GT(VorbisTests::Correlation(decoded, original), 0.98);
        }
        TFFmpegFileInfo info;
        ASSERT_TRUE(info.ReadFileInfo(path));
        EXPECT_EQ(info.Description().substr(0, 4), "Aac ");
    }
}

// An input without a single sample still makes a file that reads back: one silent sample.
TEST_F(M4AOutTest, EmptyInputMakesAFileThatReadsBack) {
    const std::string path = Encode("empty.m4a", {}, 2, 44100);
    ASSERT_FALSE(path.empty());
    auto* reader = new TFFmpegIn(&Owner);
    reader->SetFileName(path);
    EXPECT_EQ(DecodeFailure(*reader), "");
    // Silence, but for the dither.
    EXPECT_TRUE(FFmpegTests::SamplesNear(DecodeSamples(*reader), std::vector<int16_t>(2, 0), 1));
}

TEST_F(M4AOutTest, BitrateIsKeptWithinItsRangeAndSetsTheFileSize) {
    auto* out = new TM4AOut(&Owner);
    EXPECT_EQ(out->Bitrate(), 192);
    for (const int32_t ignored : {0, 31, 321})
        out->SetBitrate(ignored);
    EXPECT_EQ(out->Bitrate(), 192);
    out->SetBitrate(32);
    EXPECT_EQ(out->Bitrate(), 32);
    out->SetBitrate(320);
    EXPECT_EQ(out->Bitrate(), 320);

    const std::vector<int16_t> noise = NoiseFrames(44100 * 2, 2, 21, 8000);
    for (const int32_t kbps : {64, 256}) {
        SCOPED_TRACE(kbps);
        const std::string path = Encode(std::to_string(kbps) + ".m4a", noise, 2, 44100, kbps);
        const double seconds = 2.0;
        const double actual = static_cast<double>(std::filesystem::file_size(path)) * 8 / seconds / 1000;
        EXPECT_NEAR(actual, kbps, kbps * 0.2);
    }
}

TEST_F(M4AOutTest, RefusedStartsLeaveNoFileAndReleaseTheInput) {
    const std::vector<FlacOpusTests::TRefusedStart> cases{
        {"no file name", 16, 2, 44100, nullptr, "File name is not assigned."},
        {"folder missing", 16, 2, 44100, "missing/out.m4a", "Cannot create file"},
        {"8-bit input", 8, 2, 44100, "narrow.m4a",
         "The AAC encoder takes 16-bit samples in one to six or eight channels; the input has 8-bit samples "
         "in "
         "2 channels"},
        {"nine channels", 16, 9, 44100, "nine.m4a", "The AAC encoder takes 16-bit samples"},
        {"odd rate", 16, 2, 44056, "odd.m4a",
         "The AAC encoder takes 7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, "
         "88200, 96000 Hz; the input has 44056 Hz"},
    };
    for (const FlacOpusTests::TRefusedStart& c : cases)
        FlacOpusTests::ExpectRefusedStart(Owner, Dir, *new TM4AOut(&Owner), c);
}

class FFmpegLibraries : public M4AOutTest {
protected:
    void TearDown() override {
        RestoreRealNames(FFmpegModules());
        LoadCodecLibraries();
    }
};

// Each missing library fails the FFmpeg source's and the writer's runs with its name, and nothing else.
TEST_F(FFmpegLibraries, MissingLibraryFailsOnlyTheRunsThatNeedIt) {
    const std::vector<int16_t> tone = SineFrames(4410, 2, 44100, 440);
    const std::string path = Encode("tone.m4a", tone, 2, 44100);
    struct TCase {
        std::string* FileName;
        void (*Load)();
        const char* Message;
    };
    const std::vector<TCase> cases{
        {&LibAVFormat::LibraryFileName, LibAVFormat::LoadLibrary,
         "libavformat.so.59 library could not be loaded."},
        {&LibAVCodec::LibraryFileName, LibAVCodec::LoadLibrary,
         "libavcodec.so.59 library could not be loaded."},
        {&LibAVUtil::LibraryFileName, LibAVUtil::LoadLibrary, "libavutil.so.57 library could not be loaded."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        VorbisTests::LoadAsMissing(*c.FileName, c.Load);
        auto* reader = new TFFmpegIn(&Owner);
        reader->SetFileName(path);
        EXPECT_EQ(DecodeFailure(*reader), c.Message);
        TFFmpegFileInfo info;
        EXPECT_FALSE(info.ReadFileInfo(path));
        EXPECT_EQ(info.RefusalReason(), c.Message);

        auto* out = new TM4AOut(&Owner);
        out->SetFileName(Dir.Path("out.m4a"));
        const TRunResult run = RunToEnd(*out, *new TPcmSource(&Owner, tone, 2, 44100));
        EXPECT_EQ(run.Error, c.Message);
        EXPECT_FALSE(std::filesystem::exists(Dir.Path("out.m4a")));

        auto* flac = new TFLACOut(&Owner);
        flac->SetFileName(Dir.Path("out.flac"));
        EXPECT_TRUE(RunToEnd(*flac, *new TPcmSource(&Owner, tone, 2, 44100)).Done);
        LoadCodecLibraries();
    }
}

} // namespace
