// "Adjust volume" in the conversion job: lossy files come out at -18 LUFS with their true peak under
// -1 dBTP as ffmpeg measures them, with ReplayGain tags that describe them as written; "to album gain" keeps
// the level differences of an album's tracks on several engines; Abort in the first pass leaves no file.
#include "job_fixture.h"

#include "codecs/bindings/ebur128_library.h"
#include "converters/replay_gain.h"
#include "fileinfo/tag_reader.h"
#include "pipeline/discard_out.h"
#include "support/external_program.h"
#include "support/loudness_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int32_t ToTrackGain = 1;
constexpr int32_t ToAlbumGain = 2;
// What normalisation promises of a file as ffmpeg measures it.
constexpr double LoudnessTolerance = 0.5;
constexpr double PeakCeilingDb = -1.0 + 0.5;

class NormalizeJobTest : public TJobTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (FindProgram("ffmpeg").empty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    // Pink noise in Folder (made when missing) under the scratch folder.
    std::string Noise(const std::string& Folder, const std::string& Name, double Seconds, double Amplitude,
                      uint32_t Seed) {
        std::filesystem::create_directories(Dir.Path(Folder));
        return WriteLoudnessWav(Dir, Folder + "/" + Name, PinkNoise(Seconds, 2, 44100, Amplitude, Seed));
    }
    TPeerMeasure Peer(const std::string& Path) {
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, Path);
        EXPECT_TRUE(peer.has_value()) << Path;
        return peer.value_or(TPeerMeasure{0, 0});
    }
    std::string Output(const std::string& Name) const { return Out(Name + "." + GetParam()); }
};

// A quiet and a loud track, each to its own gain; with ReplayGain "Track" the gain written is that of the
// file as written (about 0 dB), not of its source.
TEST_P(NormalizeJobTest, EachTrackComesOutAtTheReferenceLoudnessUnderThePeakCeiling) {
    AddRow(Noise("a", "quiet.wav", 4, 0.03, 11));
    AddRow(Noise("a", "loud.wav", 4, 0.5, 12));
    Form->FormatRadio(GetParam()).Click();
    Form->NormalizeBox.Select(ToTrackGain);
    Form->ReplayGainBox.Select(1);
    Convert();
    for (const char* name : {"quiet", "loud"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Row(name == std::string("quiet") ? 0 : 1).State, TRowState::Done);
        const TPeerMeasure peer = Peer(Output(name));
        EXPECT_NEAR(peer.Lufs, ReplayGainReferenceLufs, LoudnessTolerance);
        EXPECT_LE(peer.PeakDb, PeakCeilingDb);
        // Read back as ReplayGain, from Opus's R128 gain too.
        const std::string gain = ReadTags(Output(name)).Value("REPLAYGAIN_TRACK_GAIN");
        ASSERT_FALSE(gain.empty());
        EXPECT_NEAR(std::strtod(gain.c_str(), nullptr), ReplayGainReferenceLufs - peer.Lufs,
                    LoudnessTolerance);
    }
}

// The source's ReplayGain no longer fits a file whose volume was adjusted: without ReplayGain on, the file
// carries none (a player would change the volume twice); kept as they are when the volume is left alone.
TEST_P(NormalizeJobTest, TheSourcesGainsGoWithTheAdjustedVolume) {
    const std::string source = Noise("a", "tagged.wav", 2, 0.1, 13);
    const std::string flac = Dir.Path("a/tagged.flac");
    ASSERT_EQ(RunProgram({FindProgram("ffmpeg"), "-v", "error", "-i", source, "-metadata",
                          "REPLAYGAIN_TRACK_GAIN=-6.00 dB", "-metadata", "REPLAYGAIN_ALBUM_GAIN=-5.00 dB",
                          "-metadata", "TITLE=Tagged", flac}),
              0);
    AddRow(flac);
    Form->FormatRadio(GetParam()).Click();
    // An MP3 takes its source's whole tag only so.
    Tags->CopyFromOriginalCheckBox.SetChecked(true);
    for (const int32_t adjust : {0, ToTrackGain}) {
        SCOPED_TRACE(adjust);
        Form->NormalizeBox.Select(adjust);
        Convert();
        ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        const TTagModel tags = ReadTags(Output("tagged"));
        EXPECT_EQ(tags.Value("TITLE"), "Tagged");
        EXPECT_EQ(tags.Has("REPLAYGAIN_TRACK_GAIN"), adjust == 0);
        EXPECT_EQ(tags.Has("REPLAYGAIN_ALBUM_GAIN"), adjust == 0);
    }
}

// Two engines: every row of the album is measured before any is written, and the album's tracks get one
// gain, so that their difference stays; a track of another folder is an album of its own.
TEST_P(NormalizeJobTest, AlbumGainKeepsTheTracksLevelDifferenceOnTwoEngines) {
    const std::vector<std::string> sources{Noise("album", "soft.wav", 3, 0.05, 21),
                                           Noise("album", "strong.wav", 5, 0.2, 22),
                                           Noise("single", "alone.wav", 3, 0.05, 23)};
    for (const std::string& source : sources)
        AddRow(source);
    Form->FormatRadio(GetParam()).Click();
    Form->NormalizeBox.Select(ToAlbumGain);
    Form->FilesAtOnceBox.SetItemIndex(1);
    Convert();
    EXPECT_EQ(Form->EngineCount(), 2u);
    std::vector<double> change;
    const std::vector<std::string> names{"soft", "strong", "alone"};
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(Row(static_cast<int32_t>(i)).State, TRowState::Done)
            << Row(static_cast<int32_t>(i)).ErrorText;
        const TPeerMeasure output = Peer(Output(names[i]));
        EXPECT_LE(output.PeakDb, PeakCeilingDb) << names[i];
        change.push_back(output.Lufs - Peer(sources[i]).Lufs);
        if (i == 2) {
            EXPECT_NEAR(output.Lufs, ReplayGainReferenceLufs, LoudnessTolerance);
        }
    }
    EXPECT_NEAR(change[0], change[1], LoudnessTolerance);
    // The album is louder than its soft track alone, so that track gets less than its own gain.
    EXPECT_LT(change[0], change[2] - 3);
}

INSTANTIATE_TEST_SUITE_P(Targets, NormalizeJobTest, ::testing::Values("mp3", "opus"),
                         [](const auto& Info) { return std::string(Info.param); });

class NormalizeRowsTest : public TJobTest {};

// Abort while a first pass runs, whole (to the track's gain) or in the job's first phase (to the album's):
// no file, no temporary one, and the rows not done.
TEST_F(NormalizeRowsTest, AbortDuringTheFirstPassLeavesNoFile) {
    for (const int32_t choice : {ToTrackGain, ToAlbumGain}) {
        SCOPED_TRACE(choice);
        Form->ListView1.Rows().clear();
        AddRow(MakeWav("a.wav", 2, 44100, 16, 3.0));
        AddRow(MakeWav("b.wav", 2, 44100, 16, 3.0));
        Form->Mp3FormatRadio.Click();
        Form->NormalizeBox.Select(choice);
        OnStatus = [&](int32_t, const std::string& Status) {
            if (Status.back() == '%' && Form->Engine().DiscardOut1->Busy() && !Form->AbortRequested)
                Form->JvXPButton1.Click();
        };
        Convert();
        OnStatus = nullptr;
        EXPECT_TRUE(Form->AbortRequested);
        EXPECT_EQ(Row(0).State, TRowState::Aborted);
        EXPECT_NE(Row(1).State, TRowState::Done);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(OutFolder), {}), 0);
        EXPECT_FALSE(Form->ComponentsRunning());
    }
}

// The row shows each pass's own percentage, as a decoded source shows its decode's and then its encode's;
// the route's fraction, which the command line's progress line shows, runs over both passes: up to half
// while measuring, then on to the end.
TEST_F(NormalizeRowsTest, ProgressCoversBothPasses) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 2.0));
    Form->OpusFormatRadio.Click();
    Form->NormalizeBox.Select(ToTrackGain);
    // Kept by the list's listener, which stays with the window.
    struct TSeen {
        double HighestInFirstPass = -1;
        double LowestInSecondPass = 2;
        std::vector<int32_t> Shown;
    };
    const auto seen = std::make_shared<TSeen>();
    Form->ListView1.Subscribe([this, seen] {
        if (Form->ListView1.Count() == 0)
            return;
        const std::string& status = Row(0).Status;
        if (status.empty() || status.back() != '%' ||
            (!seen->Shown.empty() && seen->Shown.back() == std::stoi(status)))
            return;
        seen->Shown.push_back(std::stoi(status));
        const double fraction = Form->Engine().RouteFraction();
        if (Form->Engine().DiscardOut1->Busy())
            seen->HighestInFirstPass = std::max(seen->HighestInFirstPass, fraction);
        else
            seen->LowestInSecondPass = std::min(seen->LowestInSecondPass, fraction);
    });
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done);
    EXPECT_GE(seen->HighestInFirstPass, 0);
    EXPECT_LE(seen->HighestInFirstPass, 0.5);
    EXPECT_GE(seen->LowestInSecondPass, 0.5);
    EXPECT_LE(seen->LowestInSecondPass, 1);
    // The shown percentage starts again with the second pass.
    EXPECT_NE(std::adjacent_find(seen->Shown.begin(), seen->Shown.end(), std::greater<>()),
              seen->Shown.end());
}

TEST_F(NormalizeRowsTest, WithoutTheLibraryTheChoiceIsGreyedOutAndNamesIt) {
    Ebur128::UnloadLibrary();
    const std::string kept = std::exchange(Ebur128::LibraryFileName, "libebur128-missing.so.1");
    TFakePlatformServices services;
    auto form = std::make_unique<TForm1>(services);
    Ebur128::LibraryFileName = kept;
    Ebur128::UnloadLibrary();
    EXPECT_FALSE(form->NormalizeBox.Enabled());
    EXPECT_EQ(form->NormalizeBox.ItemIndex(), 0);
    EXPECT_EQ(form->NormalizeHint, "libebur128.so.1 library could not be loaded.");
    EXPECT_FALSE(form->AlbumByBox.Enabled());
}

} // namespace
