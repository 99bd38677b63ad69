// The conversion job with the formats FFmpeg's libraries read and the M4A target: a library of every such
// kind, named in any letter case, added through the file list and converted, one source to every target,
// rates an encoder does not take converted first, two engines at once, and a missing FFmpeg library failing
// only its rows.
#include "job_fixture.h"

#include "codecs/bindings/avcodec_library.h"
#include "codecs/bindings/codec_libraries.h"
#include "fileinfo/tag_reader.h"
#include "support/encoder_programs.h"
#include "support/external_program.h"
#include "support/library_modules.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using ::testing::HasSubstr;

class FFmpegJobTest : public TJobTest {
protected:
    void SetUp() override {
        if (FindProgram("ffmpeg").empty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }

    // A one-second 440 Hz stereo tone at 44100 Hz made into Name with Arguments by the encoder program for
    // its extension.
    std::string Make(const std::string& Name, const std::vector<std::string>& Arguments) {
        const std::string source = MakeWav(Name + ".source.wav", 2, 44100, 16, 1.0);
        std::string target = Dir.Path(Name);
        EXPECT_TRUE(EncodeWithProgram(source, Arguments, target)) << "could not make " << Name;
        std::filesystem::remove(source);
        return target;
    }

    // ffmpeg's own decoding of Path.
    TDecodedAudio FFmpegDecode(const std::string& Path) {
        const std::string decoded =
            Dir.Path(std::filesystem::path(Path).filename().string() + ".decoded.wav");
        EXPECT_TRUE(FFmpegDecodeToWav(Path, decoded));
        return ReadWavFile(decoded);
    }

    void ConvertTo(const std::string& Format) {
        Form->FormatRadio(Format).Click();
        Convert();
    }
};

// Each kind once, its extension in a case of its own; Musepack is made by mpcenc and Monkey's Audio by JMAC,
// for which ffmpeg has no encoder.
const std::vector<std::pair<std::string, std::vector<std::string>>> Library{
    {"aac in mp4.M4A", {"-c:a", "aac", "-f", "ipod"}},
    {"video.Mp4", {"-c:a", "aac", "-f", "mp4"}},
    {"adts.AAC", {"-c:a", "aac", "-f", "adts"}},
    {"lossless.alac", {"-c:a", "alac", "-f", "ipod"}},
    {"mac.AIF", {"-f", "aiff"}},
    {"mac.aiff", {"-f", "aiff"}},
    {"compressed.Aifc", {"-c:a", "pcm_s16be", "-f", "aiff"}},
    {"pack.WV", {"-c:a", "wavpack", "-f", "wv"}},
    {"windows.WMA", {"-c:a", "wmav2", "-f", "asf"}},
    {"layer2.mp2", {"-c:a", "mp2", "-f", "mp2"}},
    {"true.TTA", {"-c:a", "tta", "-f", "tta"}},
    {"apple.caf", {"-c:a", "pcm_s16be", "-f", "caf"}},
    {"sony.W64", {"-c:a", "pcm_s16le", "-f", "w64"}},
    {"matroska.mka", {"-c:a", "flac", "-f", "matroska"}},
    {"web.WebM", {"-c:a", "libopus", "-f", "webm"}},
    {"dolby.Ac3", {"-c:a", "ac3", "-f", "ac3"}},
    {"surround.DTS", {"-c:a", "dca", "-strict", "-2", "-f", "dts"}},
    {"musepack.MPC", {"--standard"}},
    {"monkey.Ape", {}},
};

TEST_F(FFmpegJobTest, ALibraryOfEveryKindInAnyCaseIsListedAndConvertsToWav) {
    std::filesystem::create_directory(Dir.Path("library"));
    for (const auto& [name, arguments] : Library)
        Make("library/" + name, arguments);
    Form->AddFolder(Dir.Path("library"));
    EXPECT_TRUE(Services.Messages.empty()) << Services.Messages[0];
    ASSERT_EQ(Form->ListView1.Count(), static_cast<int32_t>(Library.size()));
    for (const FileRow& row : Form->ListView1.Rows()) {
        EXPECT_EQ(row.LengthText, "0'01") << row.FullPath;
        EXPECT_THAT(row.FormatText, HasSubstr("Hz")) << row.FullPath;
    }

    ConvertTo("wav");
    for (int32_t i = 0; i < Form->ListView1.Count(); ++i) {
        const std::string label = Row(i).FullPath;
        ASSERT_EQ(Row(i).State, TRowState::Done) << label << ": " << Row(i).ErrorText;
        // The written name keeps the source's, with the target's extension in lower case.
        const TDecodedAudio out = ReadWavFile(Out(Row(i).Name + ".wav"));
        EXPECT_EQ(out.SampleRate, 44100) << label;
        EXPECT_EQ(out.Channels, 2) << label;
        EXPECT_NEAR(static_cast<double>(out.Frames()), 44100, 2100) << label;
        EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880.0, 40.0) << label;
    }
}

TEST_F(FFmpegJobTest, OneSourceConvertsToEveryTargetAndM4aReadsBackWithItsLength) {
    const std::string source = Make("Song.M4A", {"-c:a", "aac", "-f", "ipod"});
    for (const TTargetKind& target : TargetKinds()) {
        Form->ListView1.Rows().clear();
        AddRow(source);
        ConvertTo(target.Name);
        ASSERT_EQ(Row(0).State, TRowState::Done) << target.Name << ": " << Row(0).ErrorText;
        const TDecodedAudio out = FFmpegDecode(Out("Song" + target.Extension()));
        EXPECT_NEAR(static_cast<double>(out.Frames()) / out.SampleRate, 1.0, 0.05) << target.Name;
        EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880.0, 40.0) << target.Name;
    }

    // From PCM, the M4A file's edit list leaves the encoder's delay out for ffmpeg (which ends with the
    // last AAC frame whole) and gives our own reader back the exact length.
    Form->ListView1.Rows().clear();
    AddRow(MakeWav("exact.wav", 2, 44100, 16, 1.0));
    Form->M4aBitrateTrackBar.Move(96);
    ConvertTo("m4a");
    ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    EXPECT_EQ(FFmpegDecode(Out("exact.m4a")).Frames(), (44100 + 1023) / 1024 * 1024);
    EXPECT_LT(std::filesystem::file_size(Out("exact.m4a")), 96000 / 8 * 3 / 2);
    Form->ListView1.Rows().clear();
    AddRow(Out("exact.m4a"), "exact back");
    ConvertTo("wav");
    ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    EXPECT_EQ(ReadWavFile(Out("exact back.wav")).Frames(), 44100);
}

// A Musepack file's APEv2 tag, as mpcenc writes it, goes with its audio into the targets that hold a tag;
// its length is the stream header's, to the frame.
TEST_F(FFmpegJobTest, MusepackTagAndExactLengthReachTheTargets) {
    AddRow(Make("tagged.mpc", {"--tag", "Title=日本語 ★", "--artist", "Артист", "--tag", "Track=3/12",
                               "--tag", "Year=2019", "--tag", "Genre=Chiptune"}));
    for (const char* format : {"flac", "m4a", "wav"}) {
        SCOPED_TRACE(format);
        ConvertTo(format);
        ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        const std::string written = Out(std::string("tagged.") + format);
        if (std::string(format) == "wav") {
            EXPECT_EQ(ReadWavFile(written).Frames(), 44100);
            continue;
        }
        const TTagModel tags = ReadTags(written);
        EXPECT_EQ(tags.Value("TITLE"), "日本語 ★");
        EXPECT_EQ(tags.Value("ARTIST"), "Артист");
        EXPECT_EQ(tags.Value("TRACKNUMBER"), "3");
        EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
        EXPECT_EQ(tags.Value("DATE"), "2019");
        EXPECT_EQ(tags.Value("GENRE"), "Chiptune");
    }
}

// The encoders' rates: M4A takes the MPEG-4 list, Opus 8000 Hz and up; others are converted to the nearest.
TEST_F(FFmpegJobTest, RatesTheEncoderDoesNotTakeAreConvertedToTheNearestItDoes) {
    struct TCase {
        int32_t Rate;
        const char* Format;
        int32_t Written;
    };
    const TCase cases[] = {{4000, "opus", 48000},
                           {50, "opus", 48000},
                           {4000, "m4a", 7350},
                           {7700, "m4a", 8000},
                           {50000, "m4a", 48000}};
    for (const TCase& c : cases) {
        const std::string label = std::to_string(c.Rate) + " Hz to " + c.Format;
        Form->ListView1.Rows().clear();
        AddRow(MakeWav("low.wav", 1, c.Rate, 16, 1.0));
        ConvertTo(c.Format);
        ASSERT_EQ(Row(0).State, TRowState::Done) << label << ": " << Row(0).ErrorText;
        const TDecodedAudio out = FFmpegDecode(Out(std::string("low.") + c.Format));
        EXPECT_EQ(out.SampleRate, c.Written) << label;
        // ffmpeg ends an AAC file with its last frame whole.
        EXPECT_NEAR(static_cast<double>(out.Frames()) / out.SampleRate, 1.0, 1024.0 / c.Written + 0.01)
            << label;
    }
}

// Two engines at once: each reads FFmpeg's kinds with its own reader and writes M4A with the page's bitrate
// and channels, not its output's default.
TEST_F(FFmpegJobTest, TwoEnginesReadFFmpegKindsAndWriteM4aWithThePagesSettings) {
    Form->FilesAtOnceBox.SetItemIndex(1);
    Form->M4aBitrateTrackBar.Move(64);
    Form->M4aMonoRadio.Click();
    const std::vector<std::string> sources{Make("first.M4A", {"-c:a", "aac", "-f", "ipod"}),
                                           Make("second.WV", {"-c:a", "wavpack", "-f", "wv"}),
                                           Make("third.Ac3", {"-c:a", "ac3", "-f", "ac3"}),
                                           Make("fourth.mka", {"-c:a", "flac", "-f", "matroska"})};
    for (const std::string& source : sources)
        AddRow(source);
    ConvertTo("m4a");
    EXPECT_EQ(Form->EngineCount(), 2u);
    for (int32_t i = 0; i < Form->ListView1.Count(); ++i) {
        SCOPED_TRACE(Row(i).FullPath);
        ASSERT_EQ(Row(i).State, TRowState::Done) << Row(i).ErrorText;
        const std::string written = Out(Row(i).Name + ".m4a");
        const TDecodedAudio out = FFmpegDecode(written);
        EXPECT_EQ(out.Channels, 1);
        EXPECT_NEAR(static_cast<double>(out.Frames()) / out.SampleRate, 1.0, 0.05);
        EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880.0, 40.0);
        // The default 192 kbit/s would write about three times as much.
        EXPECT_LT(std::filesystem::file_size(written), 64000 / 8 * 3 / 2);
    }
}

class MissingFFmpegJobTest : public FFmpegJobTest {
protected:
    void TearDown() override {
        RestoreRealNames(FFmpegModules());
        LoadCodecLibraries();
    }
};

// Rows that need FFmpeg fail with the missing library's name; the others convert.
TEST_F(MissingFFmpegJobTest, OnlyTheRowsThatNeedTheLibraryFailWithItsName) {
    const std::string m4a = Make("song.m4a", {"-c:a", "aac", "-f", "ipod"});
    const std::string wav = MakeWav("plain.wav", 2, 44100, 16, 1.0);
    LibAVCodec::LibraryFileName = MissingLibraryName;
    LibAVCodec::LoadLibrary();
    LibAVCodec::LibraryFileName = "libavcodec.so.59";
    const std::string message = "libavcodec.so.59 library could not be loaded.";

    // The file list cannot read the M4A file's header: its add says why.
    Form->WMDropFiles({m4a, wav});
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], "This was not added:\n" + m4a + ": " + message);
    ASSERT_EQ(Form->ListView1.Count(), 1);

    AddRow(m4a, "song");
    for (const char* format : {"wav", "m4a"}) {
        std::filesystem::remove_all(OutFolder);
        std::filesystem::create_directory(OutFolder);
        ConvertTo(format);
        const bool toM4a = std::string(format) == "m4a";
        EXPECT_EQ(Row(0).State, toM4a ? TRowState::Failed : TRowState::Done) << format;
        EXPECT_EQ(Row(1).State, TRowState::Failed) << format;
        EXPECT_THAT(Row(1).ErrorText, HasSubstr(message)) << format;
        EXPECT_FALSE(std::filesystem::exists(Out(std::string("song.") + format))) << format;
    }
}

} // namespace
