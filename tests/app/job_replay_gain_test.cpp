// ReplayGain in the conversion job: every target's files carry the track gains measured on the way and the
// album's gain once its last row ended, as mutagen and ffprobe read them, against ffmpeg's ebur128 measure of
// the sources; an album with a failed row gets no album gain; without libebur128 the choice is greyed out.
#include "job_fixture.h"

#include "app/album_gains.h"
#include "codecs/bindings/ebur128_library.h"
#include "converters/replay_gain.h"
#include "fileinfo/tag_reader.h"
#include "support/external_program.h"
#include "support/loudness_signals.h"
#include "support/tag_peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

constexpr int32_t TrackAndAlbum = 2;

// The first value of Key in any case, or nothing.
std::optional<std::string> ValueOf(const std::optional<TPeerTags>& Tags, const std::string& Key) {
    if (!Tags)
        return std::nullopt;
    for (const auto& [key, values] : *Tags) {
        std::string upper = key;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
        if (upper == Key && !values.empty())
            return values.front();
    }
    return std::nullopt;
}

// "-6.52 dB" as a number.
double Decibels(const std::string& Text) {
    return std::strtod(Text.c_str(), nullptr);
}

// ffprobe's reading of the tags of the file and of its audio stream (where Ogg keeps its comments).
std::optional<TPeerTags> FfprobeStreamTags(const std::string& Path) {
    const std::string ffprobe = FindProgram("ffprobe");
    if (ffprobe.empty())
        return std::nullopt;
    const std::optional<std::string> output = ProgramOutput(
        {ffprobe, "-v", "quiet", "-show_entries", "format_tags:stream_tags", "-of", "default=nw=1", Path});
    if (!output)
        return std::nullopt;
    TPeerTags tags;
    size_t at = 0;
    while (at < output->size()) {
        const size_t end = std::min(output->find('\n', at), output->size());
        const std::string line = output->substr(at, end - at);
        const size_t equals = line.find('=');
        if (line.starts_with("TAG:") && equals != std::string::npos)
            tags[line.substr(4, equals - 4)].push_back(line.substr(equals + 1));
        at = end + 1;
    }
    return tags;
}

struct TTargetCase {
    const char* Format;
    const char* Extension;
    bool Opus;
};

class ReplayGainJobTest : public TJobTest, public ::testing::WithParamInterface<TTargetCase> {
protected:
    void SetUp() override {
        if (MutagenPython().empty() || FindProgram("ffmpeg").empty() || FindProgram("ffprobe").empty())
            GTEST_SKIP() << "mutagen, ffmpeg or ffprobe is not installed";
    }
    // A source in Folder (made when missing) under the scratch folder.
    std::string Source(const std::string& Folder, const std::string& Name, const TLoudnessSignal& Signal,
                       TSampleShape Shape = {}) {
        std::filesystem::create_directories(Dir.Path(Folder));
        return WriteLoudnessWav(Dir, Folder + "/" + Name, Signal, Shape);
    }
    TPeerMeasure Peer(const std::string& Path) {
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, Path);
        EXPECT_TRUE(peer.has_value()) << Path;
        return peer.value_or(TPeerMeasure{0, 0});
    }
    void Choose(int32_t Item) { Form->ReplayGainBox.Select(Item); }
};

// The gain of Scope ("TRACK", "ALBUM") a file says, as ReplayGain towards -18 LUFS, checked for the peak
// too where the format keeps one; both peers must read the same.
void ExpectGain(const std::string& Path, bool Opus, const std::string& Scope, const TPeerMeasure& Peer) {
    SCOPED_TRACE(Path + " " + Scope);
    const std::optional<TPeerTags> mutagen = MutagenTags(Path);
    const std::optional<TPeerTags> ffprobe = FfprobeStreamTags(Path);
    const double expected = ReplayGainReferenceLufs - Peer.Lufs;
    if (Opus) {
        // Q7.8 towards -23 LUFS; the output gain field stays 0, so players apply the tag alone.
        const std::optional<std::string> r128 = ValueOf(mutagen, "R128_" + Scope + "_GAIN");
        ASSERT_TRUE(r128.has_value());
        EXPECT_EQ(ValueOf(ffprobe, "R128_" + Scope + "_GAIN"), r128);
        EXPECT_NEAR(std::stoi(*r128) / 256.0, expected + R128ReferenceLufs - ReplayGainReferenceLufs,
                    PeerTolerance);
        EXPECT_FALSE(ValueOf(mutagen, "REPLAYGAIN_" + Scope + "_GAIN").has_value());
        return;
    }
    const std::optional<std::string> gain = ValueOf(mutagen, "REPLAYGAIN_" + Scope + "_GAIN");
    const std::optional<std::string> peak = ValueOf(mutagen, "REPLAYGAIN_" + Scope + "_PEAK");
    ASSERT_TRUE(gain.has_value() && peak.has_value());
    EXPECT_TRUE(gain->ends_with(" dB")) << *gain;
    EXPECT_EQ(ValueOf(ffprobe, "REPLAYGAIN_" + Scope + "_GAIN"), gain);
    EXPECT_NEAR(Decibels(*gain), expected, PeerTolerance);
    EXPECT_NEAR(20 * std::log10(std::strtod(peak->c_str(), nullptr)), Peer.PeakDb, PeerTolerance);
}

// Three tracks of one folder make an album, a fourth in another folder one of its own.
TEST_P(ReplayGainJobTest, TrackAndAlbumGainsMatchTheIndependentMeasure) {
    const TTargetCase& target = GetParam();
    // Long enough that the gating blocks across the tracks' joins in the concatenation hardly count.
    const std::vector<TLoudnessSignal> album{PinkNoise(5, 2, 44100, 0.05, 61),
                                             PinkNoise(7, 2, 44100, 0.6, 62), Sine(4, 2, 44100, 997, 0.3)};
    std::vector<std::string> sources{Source("album", "quiet.wav", album[0]),
                                     Source("album", "loud.wav", album[1], {24, false}),
                                     Source("album", "sine.wav", album[2])};
    sources.push_back(Source("single", "surround.wav", PinkNoise(3, 6, 48000, 0.4, 63)));
    const std::string whole = WriteLoudnessWav(Dir, "whole.wav", Concatenated(album));
    for (const std::string& source : sources)
        AddRow(source);
    Form->FormatRadio(target.Format).Click();
    Choose(TrackAndAlbum);
    Convert();

    const std::vector<std::string> names{"quiet", "loud", "sine", "surround"};
    const TPeerMeasure albumPeer = Peer(whole);
    for (size_t i = 0; i < sources.size(); ++i) {
        ASSERT_EQ(Row(static_cast<int32_t>(i)).State, TRowState::Done)
            << Row(static_cast<int32_t>(i)).ErrorText;
        EXPECT_EQ(Row(static_cast<int32_t>(i)).Reason, TRowReason::None);
        const std::string output = Out(names[i] + target.Extension);
        ExpectGain(output, target.Opus, "TRACK", Peer(sources[i]));
        ExpectGain(output, target.Opus, "ALBUM", i < 3 ? albumPeer : Peer(sources[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayGainJobTest,
                         ::testing::Values(TTargetCase{"mp3", ".mp3", false},
                                           TTargetCase{"ogg", ".ogg", false},
                                           TTargetCase{"flac", ".flac", false},
                                           TTargetCase{"opus", ".opus", true}),
                         [](const auto& Info) { return std::string(Info.param.Format); });

class ReplayGainRowsTest : public TJobTest {};

// A row that fails leaves its album without album gain, with a note on the rows done; the track gains stay,
// and another folder's album is not touched. "Off" writes nothing.
TEST_F(ReplayGainRowsTest, AFailedRowLeavesItsAlbumWithoutAlbumGain) {
    std::filesystem::create_directories(Dir.Path("broken"));
    std::filesystem::create_directories(Dir.Path("whole"));
    const std::string first = WriteLoudnessWav(Dir, "broken/first.wav", PinkNoise(1, 2, 44100, 0.3, 71));
    const std::string bad = Dir.Write("broken/bad.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const std::string other = WriteLoudnessWav(Dir, "whole/other.wav", PinkNoise(1, 2, 44100, 0.3, 72));
    for (const std::string& path : {first, bad, other})
        AddRow(path);
    Form->FlacFormatRadio.Click();
    Form->ReplayGainBox.Select(TrackAndAlbum);
    Convert();
    ASSERT_EQ(Row(0).State, TRowState::Done);
    ASSERT_NE(Row(1).State, TRowState::Done);
    ASSERT_EQ(Row(2).State, TRowState::Done);
    EXPECT_EQ(Row(0).Reason, TRowReason::NoAlbumGain);
    EXPECT_EQ(Row(0).ErrorText, "no album gain: a file of its album was not converted");
    const TTagModel firstTags = ReadTags(Out("first.flac"));
    EXPECT_TRUE(firstTags.Has("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_FALSE(firstTags.Has("REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_EQ(Row(2).Reason, TRowReason::None);
    TTagModel otherTags = ReadTags(Out("other.flac"));
    EXPECT_EQ(otherTags.Value("REPLAYGAIN_ALBUM_GAIN"), otherTags.Value("REPLAYGAIN_TRACK_GAIN"));

    // "Off" writes no gains; what else the file says is what the gains were added to.
    Form->ReplayGainBox.Select(0);
    Convert();
    const TTagModel plain = ReadTags(Out("other.flac"));
    for (const TTagField& field : plain.Fields())
        EXPECT_FALSE(field.Key.starts_with("REPLAYGAIN_")) << field.Key;
    for (const char* key :
         {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"})
        otherTags.Remove(key);
    EXPECT_FALSE(plain.IsEmpty());
    EXPECT_EQ(otherTags, plain);
}

// Silence has no loudness: its file gets no track gain, and the album's gain (from the other tracks) goes
// into it too, as album play needs it on every track.
TEST_F(ReplayGainRowsTest, SilenceGetsNoGainAndCountsForNothingInItsAlbum) {
    std::filesystem::create_directories(Dir.Path("a"));
    const std::string silent =
        WriteLoudnessWav(Dir, "a/silent.wav", TLoudnessSignal{std::vector<double>(44100 * 2, 0.0)});
    const std::string noise = WriteLoudnessWav(Dir, "a/noise.wav", PinkNoise(1, 2, 44100, 0.3, 81));
    AddRow(silent);
    AddRow(noise);
    Form->FlacFormatRadio.Click();
    Form->ReplayGainBox.Select(TrackAndAlbum);
    Convert();
    ASSERT_EQ(Row(0).State, TRowState::Done);
    ASSERT_EQ(Row(1).State, TRowState::Done);
    const TTagModel silentTags = ReadTags(Out("silent.flac"));
    EXPECT_FALSE(silentTags.Has("REPLAYGAIN_TRACK_GAIN"));
    const TTagModel noiseTags = ReadTags(Out("noise.flac"));
    EXPECT_EQ(noiseTags.Value("REPLAYGAIN_ALBUM_GAIN"), noiseTags.Value("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_EQ(silentTags.Value("REPLAYGAIN_ALBUM_GAIN"), noiseTags.Value("REPLAYGAIN_ALBUM_GAIN"));
}

// A row whose output name leads to a device has no file to tag: it is done, and the album's other files get
// their gain without a note.
TEST_F(ReplayGainRowsTest, ARowWrittenIntoADeviceLeavesTheAlbumItsGain) {
    std::filesystem::create_directories(Dir.Path("a"));
    AddRow(WriteLoudnessWav(Dir, "a/kept.wav", PinkNoise(1, 2, 44100, 0.3, 95)));
    AddRow(WriteLoudnessWav(Dir, "a/gone.wav", PinkNoise(1, 2, 44100, 0.6, 96)));
    std::filesystem::create_symlink("/dev/null", Out("gone.ogg"));
    Form->FormatRadio("ogg").Click();
    Form->ReplayGainBox.Select(TrackAndAlbum);
    Convert();
    for (int32_t row = 0; row < 2; ++row) {
        EXPECT_EQ(Row(row).State, TRowState::Done) << Row(row).ErrorText;
        EXPECT_EQ(Row(row).Reason, TRowReason::None) << Row(row).ErrorText;
    }
    const TTagModel kept = ReadTags(Out("kept.ogg"));
    ASSERT_TRUE(kept.Has("REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_NE(kept.Value("REPLAYGAIN_ALBUM_GAIN"), kept.Value("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_TRUE(std::filesystem::is_symlink(Out("gone.ogg")));
}

// Rows converted side by side each keep their own engine's measure, and one album spans the engines: two
// engines write what one does, whatever order the rows end in.
TEST_F(ReplayGainRowsTest, TwoEnginesWriteTheGainsOneEngineWrites) {
    std::filesystem::create_directories(Dir.Path("album"));
    std::filesystem::create_directories(Dir.Path("single"));
    const std::vector<std::string> names{"long", "short", "mid", "loud"};
    // Lengths that make the rows end out of list order; levels far enough apart that a gain taken from
    // another row shows.
    AddRow(WriteLoudnessWav(Dir, "album/long.wav", PinkNoise(3, 2, 44100, 0.05, 91)));
    AddRow(WriteLoudnessWav(Dir, "album/short.wav", PinkNoise(0.6, 2, 44100, 0.5, 92)));
    AddRow(WriteLoudnessWav(Dir, "album/mid.wav", Sine(1.5, 1, 48000, 440, 0.2)));
    AddRow(WriteLoudnessWav(Dir, "single/loud.wav", PinkNoise(1, 2, 44100, 0.8, 93)));
    Form->FlacFormatRadio.Click();
    Form->ReplayGainBox.Select(TrackAndAlbum);
    const auto gains = [&] {
        std::vector<std::vector<std::string>> written;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(Row(static_cast<int32_t>(i)).State, TRowState::Done);
            EXPECT_EQ(Row(static_cast<int32_t>(i)).Reason, TRowReason::None);
            const TTagModel tags = ReadTags(Out(names[i] + ".flac"));
            written.push_back({tags.Value("REPLAYGAIN_TRACK_GAIN"), tags.Value("REPLAYGAIN_TRACK_PEAK"),
                               tags.Value("REPLAYGAIN_ALBUM_GAIN"), tags.Value("REPLAYGAIN_ALBUM_PEAK")});
        }
        return written;
    };
    Convert();
    const std::vector<std::vector<std::string>> alone = gains();
    for (size_t i = 0; i < alone.size(); ++i)
        for (size_t j = i + 1; j < alone.size(); ++j)
            EXPECT_NE(alone[i][0], alone[j][0]) << names[i] << " " << names[j];
    EXPECT_EQ(alone[0][2], alone[1][2]);
    EXPECT_EQ(alone[0][2], alone[2][2]);
    EXPECT_EQ(alone[3][2], alone[3][0]);

    Form->FilesAtOnceBox.SetItemIndex(1);
    Convert();
    EXPECT_EQ(Form->EngineCount(), 2u);
    EXPECT_EQ(gains(), alone);
}

TEST_F(ReplayGainRowsTest, WithoutTheLibraryTheChoiceIsGreyedOutAndNamesIt) {
    Ebur128::UnloadLibrary();
    const std::string kept = Ebur128::LibraryFileName;
    Ebur128::LibraryFileName = "libebur128-missing.so.1";
    TFakePlatformServices services;
    auto form = std::make_unique<TForm1>(services);
    Ebur128::LibraryFileName = kept;
    Ebur128::UnloadLibrary();
    EXPECT_FALSE(form->ReplayGainBox.Enabled());
    EXPECT_EQ(form->ReplayGainBox.ItemIndex(), 0);
    EXPECT_EQ(form->ReplayGainHint, "libebur128.so.1 library could not be loaded.");
    EXPECT_TRUE(Form->ReplayGainBox.Enabled());
}

// Albums end when their last row ends, whatever the order the rows end in; rows of no album bring nothing.
TEST(AlbumGains, AnAlbumEndsWithItsLastRow) {
    TLoudnessMeasure measure;
    measure.IntegratedLufs = -20;
    measure.TruePeak = 0.5;
    TAlbumGains albums;
    albums.AddRow(0, "a");
    albums.AddRow(1, "b");
    albums.AddRow(2, "a");
    albums.Measured(2, measure);
    EXPECT_FALSE(albums.RowEnded(2, true, "two").has_value());
    EXPECT_FALSE(albums.RowEnded(7, true, "seven").has_value());
    albums.Measured(0, measure);
    const std::optional<TAlbumGains::TAlbumEnd> a = albums.RowEnded(0, true, "zero");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Rows, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(a->Files, (std::vector<std::string>{"zero", "two"}));
    ASSERT_TRUE(a->Gain.has_value());
    EXPECT_EQ(a->Gain->Peak, 0.5);
    // Not measured: the row was converted without the meter, so its album has no gain.
    const std::optional<TAlbumGains::TAlbumEnd> b = albums.RowEnded(1, true, "one");
    ASSERT_TRUE(b.has_value());
    EXPECT_FALSE(b->Gain.has_value());
    EXPECT_FALSE(albums.RowEnded(1, true, "one").has_value());
}

} // namespace
