// The conversion job with FLAC and Opus: both as sources to every target and as targets of every source
// kind (16-bit PCM kept sample for sample in FLAC), their settings on the encoders, the tags that travel as
// Vorbis comments and back into MP3 files, and a missing codec library failing only its own files.
#include "job_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/flac_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/opus_out.h"
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/vorbis_comment_tag.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The numeric values appear in the failure labels of the tag test, where "4.opus" means a FLAC
// source converted to Opus.
enum class TKind { Wav16, Wav8, Mp3, Ogg, Flac, Opus };

// Extension, with its dot, completes the output's file name, Format selects the form's radio
// button, and Read decodes the result for checking.
struct TTarget {
    const char* Extension;
    const char* Format;
    TDecodedAudio (*Read)(const std::string& Path);
};

// The tests pick entries by position: 0 is WAV, 1 MP3, 3 FLAC and 4 Opus. Reordering or inserting
// entries would silently change what they test.
const std::array<TTarget, 5> Targets{{
    {".wav", "wav", ReadWavFile},
    {".mp3", "mp3", DecodeMp3File},
    {".ogg", "ogg", ReadOggFile},
    {".flac", "flac", ReadFlacFile},
    {".opus", "opus", ReadOpusFile},
}};

// Gives the tests a small cycle: Clear, Make a source, AddRow, ConvertTo. The sources made here
// are all called "source" plus an extension, which is why ConvertTo can work out the output's name
// and why table tests call Clear between cases.
class FlacOpusJobTest : public TJobTest {
protected:
    // A 440 Hz tone of the kind, 0.5 s, with Tag (NAME=VALUE lines; WAV INFO and ID3v1 get the same texts).
    std::string Make(TKind Kind, int32_t Channels, int32_t Rate, const std::vector<std::string>& Tag = {}) {
        // Returns the text after "Name=" from the first line that starts with it, so "TITLE" gives
        // "Night Train" for "TITLE=Night Train". A name that is not there gives an empty string.
        const auto value = [&](const std::string& Name) {
            for (const std::string& line : Tag)
                if (line.rfind(Name + "=", 0) == 0)
                    return line.substr(Name.size() + 1);
            return std::string();
        };
        switch (Kind) {
        case TKind::Wav16:
        case TKind::Wav8: {
            std::map<std::string, std::string> info;
            // Without a Tag the map stays empty and MakeWav writes no LIST chunk at all, rather
            // than one with empty texts.
            if (!Tag.empty())
                info = {{"INAM", value("TITLE")}, {"IART", value("ARTIST")},      {"IPRD", value("ALBUM")},
                        {"ICRD", value("DATE")},  {"ITRK", value("TRACKNUMBER")}, {"IGNR", value("GENRE")}};
            return MakeWav("source.wav", Channels, Rate, Kind == TKind::Wav8 ? 8 : 16, 0.5, info);
        }
        case TKind::Mp3: {
            std::optional<TID3v1Fields> fields;
            if (!Tag.empty()) {
                // The genre is not passed on, as MakeMp3 writes its own fixed one.
                fields = TID3v1Fields{};
                fields->SongName = value("TITLE");
                fields->Artist = value("ARTIST");
                fields->Album = value("ALBUM");
                fields->Year = value("DATE");
                // std::stoi throws on an empty text, so a Tag for an MP3 source must include a
                // numeric TRACKNUMBER.
                fields->Track = std::stoi(value("TRACKNUMBER"));
            }
            return MakeMp3("source.mp3", Channels, Rate, 0.5, fields);
        }
        case TKind::Ogg:
            return MakeOgg("source.ogg", Channels, Rate, 0.5, Tag);
        case TKind::Flac:
            return MakeFlac("source.flac", Channels, Rate, 0.5, Tag);
        case TKind::Opus:
            return MakeOpus("source.opus", Channels, Rate, 0.5, Tag);
        }
        return {};
    }

    // No rows, no sources and an empty output folder, for the next case of a table.
    void Clear() {
        // Clears only the rows: the statuses recorded by path remain, so a later case with the
        // same source path would add to the earlier history.
        Form->ListView1.Rows().clear();
        for (const char* name : {"source.wav", "source.mp3", "source.ogg", "source.flac", "source.opus"})
            std::filesystem::remove(Dir.Path(name));
        // Outputs of different cases share a name, so a leftover one could be read as the result
        // of a conversion that produced nothing.
        for (const auto& entry : std::filesystem::directory_iterator(OutFolder))
            std::filesystem::remove(entry.path());
    }

    // Converts the one row with Target chosen; the row's outcome must be Done.
    TDecodedAudio ConvertTo(const TTarget& Target) {
        Form->FormatRadio(Target.Format).Click();
        Convert();
        // Reports the row's own error text but carries on, so Read is called even after a failed
        // conversion and further checks may then fail too.
        EXPECT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        return Target.Read(Out("source" + std::string(Target.Extension)));
    }
};

// A tone that arrives as the same tone: about 880 zero crossings a second, whatever the codec's delay.
void ExpectTone(const TDecodedAudio& Audio, int32_t Channels, int32_t Rate, const std::string& Label) {
    // The three checks support each other. Were 22050 Hz data labelled 44100 Hz, the tone would
    // measure about 1760 crossings a second instead of 880. Only the first channel is measured,
    // and the tolerance of 30 leaves room for lossy coding.
    EXPECT_EQ(Audio.Channels, Channels) << Label;
    EXPECT_EQ(Audio.SampleRate, Rate) << Label;
    EXPECT_NEAR(Audio.ZeroCrossingsPerSecond(), 880.0, 30.0) << Label;
}

TEST_F(FlacOpusJobTest, FlacAndOpusSourcesConvertToEveryTarget) {
    // Two source kinds by five targets make ten conversions, each from a fresh source and an empty
    // output folder.
    for (const TKind kind : {TKind::Flac, TKind::Opus})
        for (const TTarget& target : Targets) {
            Clear();
            AddRow(Make(kind, 2, 44100));
            const std::string label =
                std::string(kind == TKind::Flac ? "flac" : "opus") + " to " + target.Extension;
            const TDecodedAudio audio = ConvertTo(target);
            // Opus decodes at 48000 Hz; the WAV target resamples to its page's 44100 Hz and the Opus
            // encoder to 48000 Hz; the others keep the rate they are given.
            const bool opusRate = (kind == TKind::Opus && target.Extension != std::string(".wav")) ||
                                  target.Extension == std::string(".opus");
            // An Opus source must therefore arrive at 48000 Hz in an MP3 file but at 44100 Hz in a
            // WAV file, and a FLAC source at 48000 Hz only in an Opus file.
            ExpectTone(audio, 2, opusRate ? 48000 : 44100, label);
        }
}

TEST_F(FlacOpusJobTest, EverySourceKindConvertsToFlacAndOpus) {
    struct TCase {
        const char* Label;
        TKind Kind;
        int32_t Channels;
        int32_t Rate;
    };
    // The cases vary channels and rate along with the kind, so that a fixed 44100 Hz stereo
    // assumption would show up. Both targets must keep the channel count with the form's initial
    // settings.
    const TCase cases[] = {
        {"wav 16-bit", TKind::Wav16, 2, 44100}, {"wav 8-bit", TKind::Wav8, 1, 22050},
        {"mp3", TKind::Mp3, 2, 44100},          {"ogg", TKind::Ogg, 1, 32000},
        {"flac", TKind::Flac, 1, 48000},        {"opus", TKind::Opus, 2, 48000},
    };
    for (const TCase& c : cases)
        for (const TTarget* target : {&Targets[3], &Targets[4]}) {
            Clear();
            AddRow(Make(c.Kind, c.Channels, c.Rate));
            const std::string label = c.Label + std::string(" to ") + target->Extension;
            const TDecodedAudio audio = ConvertTo(*target);
            // Comparing addresses works because the loop takes pointers to the elements of Targets
            // itself.
            const bool toOpus = target == &Targets[4];
            ExpectTone(audio, c.Channels, toOpus ? 48000 : c.Rate, label);
            // From FLAC to FLAC nothing may be lost, so the samples are compared exactly and not
            // just by their tone.
            if (!toOpus && c.Kind == TKind::Flac) {
                EXPECT_EQ(audio.Samples, ReadFlacFile(Dir.Path("source.flac")).Samples) << label;
            }
        }
}

// PCM sources without conversion are kept sample for sample, 8-bit data as 8-bit FLAC.
TEST_F(FlacOpusJobTest, PcmWavSourcesAreKeptSampleForSampleInFlac) {
    for (const int32_t bits : {16, 8}) {
        Clear();
        // Made with MakeWav directly because the source is read again below for the comparison.
        const std::string source = MakeWav("source.wav", 2, 44100, bits, 0.5);
        AddRow(source);
        Form->FlacFormatRadio.Click();
        Convert();
        // Stops here on failure, as the checks below open the output file.
        ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        TFLACIn flac(nullptr);
        flac.SetFileName(Out("source.flac"));
        // The depth needs its own check: ReadSource widens 8-bit data to 16 bits, so a FLAC file
        // that stored the widened values as 16-bit would still compare equal sample for sample.
        EXPECT_EQ(flac.StreamBitsPerSample(), bits);
        EXPECT_EQ(ReadFlacFile(Out("source.flac")).Samples, ReadWavFile(source).Samples) << bits;
    }
}

TEST_F(FlacOpusJobTest, PagesSetTheEncodersAndOpusChannelsAreRemixed) {
    // The encoder is checked right after the control is moved, before any conversion, so the page
    // has to pass its settings on at once.
    Form->FlacLevelBox.Select(8);
    EXPECT_EQ(Form->FLACOut1->CompressionLevel(), 8);
    Form->OpusBitrateTrackBar.Move(48);
    EXPECT_EQ(Form->OpusOut1->Bitrate(), 48);
    EXPECT_EQ(Form->OpusBitrateLabel.Caption(), "48 kbit/s");
    // The buttons are given as pointers to members of TForm1, which lets one loop click each on
    // this test's form and compare the encoder's mode.
    for (const auto& [radio, mode] :
         {std::pair{&TForm1::OpusCbrRadio, obmCBR}, std::pair{&TForm1::OpusCvbrRadio, obmCVBR},
          std::pair{&TForm1::OpusVbrRadio, obmVBR}}) {
        (Form.get()->*radio).Click();
        EXPECT_EQ(Form->OpusOut1->BitrateMode(), mode);
    }

    // In is the channel count of the source made for the case, Out the count expected in the Opus
    // file.
    struct TCase {
        TRadioButton TForm1::*Choice;
        int32_t In, Out;
    };
    // "Keep as it is" keeps every channel, six of them too; mono and stereo downmix or spread.
    for (const TCase& c : {TCase{&TForm1::OpusMonoRadio, 2, 1}, TCase{&TForm1::OpusStereoRadio, 1, 2},
                           TCase{&TForm1::OpusStereoRadio, 6, 2}, TCase{&TForm1::OpusKeepRadio, 1, 1},
                           TCase{&TForm1::OpusKeepRadio, 6, 6}}) {
        Clear();
        (Form.get()->*c.Choice).Click();
        // FLAC is used as the source since it can carry one, two or six channels alike.
        AddRow(Make(TKind::Flac, c.In, 44100));
        ExpectTone(ConvertTo(Targets[4]), c.Out, 48000,
                   std::to_string(c.In) + " to " + std::to_string(c.Out));
    }
    // FLAC files keep every channel of any source.
    Clear();
    // The Opus choice last clicked has no say here: six channels go in and six must come out.
    AddRow(Make(TKind::Wav16, 6, 44100));
    ExpectTone(ConvertTo(Targets[3]), 6, 44100, "6 channels to flac");
}

// Chosen to suit every kind of source: the texts fit the 30 characters of an ID3v1 field, the
// track is a number, and the genre is the one MakeMp3 writes.
const std::vector<std::string> SourceTag{"TITLE=Night Train", "ARTIST=The Sleepers", "ALBUM=Rails",
                                         "DATE=1998",         "TRACKNUMBER=7",       "GENRE=Rock"};

TEST_F(FlacOpusJobTest, SourceTagsTravelAsVorbisCommentsWithTheProgramAsEncoder) {
    // The same six texts start as WAV INFO, ID3v1 or Vorbis comments depending on the kind, and
    // must come out equal whichever way they went in.
    for (const TKind kind : {TKind::Wav16, TKind::Mp3, TKind::Ogg, TKind::Flac, TKind::Opus})
        for (const TTarget* target : {&Targets[3], &Targets[4]}) {
            Clear();
            AddRow(Make(kind, 2, 44100, SourceTag));
            ConvertTo(*target);
            const std::string output = Out("source" + std::string(target->Extension));
            const std::string label = std::to_string(static_cast<int>(kind)) + target->Extension;
            TVorbisCommentTag tag;
            // Without a readable tag the comparisons below would only repeat the same failure, so
            // the test ends here.
            ASSERT_TRUE(tag.ReadFileInfo(output)) << label;
            EXPECT_EQ(tag.Title(), "Night Train") << label;
            EXPECT_EQ(tag.Artist(), "The Sleepers") << label;
            EXPECT_EQ(tag.Album(), "Rails") << label;
            EXPECT_EQ(tag.Date(), "1998") << label;
            EXPECT_EQ(tag.TrackNumber(), "7") << label;
            EXPECT_EQ(tag.Genre(), "Rock") << label;
            const std::vector<uint8_t> bytes = FileBytes(output);
            // The file is searched as raw bytes, independently of the tag reader. Building the
            // string from a range keeps the zero bytes, where a C string would end at the first
            // one.
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_THAT(text, HasSubstr("ENCODER=Quillaphonetix")) << label;
            EXPECT_THAT(text, Not(HasSubstr("Made with Quillaphonetix"))) << label;
        }
}

TEST_F(FlacOpusJobTest, TagWindowValuesReplaceTheSourcesWhereUseTagsIsOn) {
    // Only title and year are typed; the other fields of the tag window stay untouched, and the
    // checks below depend on that.
    Tags->TitleEdit.Type("Day Train");
    Tags->YearEdit.Type("2001");
    Form->CheckBox7.Click();
    // One job with two rows: the first source has tags of its own, the second has none, so
    // replacing and filling in are both seen.
    AddRow(Make(TKind::Flac, 2, 44100, SourceTag));
    AddRow(MakeWav("plain.wav", 2, 44100, 16));
    Form->OpusFormatRadio.Click();
    Convert();
    TVorbisCommentTag tagged, plain;
    ASSERT_TRUE(tagged.ReadFileInfo(Out("source.opus")));
    EXPECT_EQ(tagged.Title(), "Day Train");
    EXPECT_EQ(tagged.Date(), "2001");
    // The artist was not typed, so the source's value must survive next to the replaced title and
    // date.
    EXPECT_EQ(tagged.Artist(), "The Sleepers");
    ASSERT_TRUE(plain.ReadFileInfo(Out("plain.opus")));
    EXPECT_EQ(plain.Title(), "Day Train");
    // Neither the window nor the source supplies an artist or a comment, so nothing may be
    // invented for them.
    EXPECT_EQ(plain.Artist(), "");
    EXPECT_EQ(plain.Comment(), "");
}

TEST_F(FlacOpusJobTest, FlacAndOpusCommentsAreCopiedFromTheOriginalIntoMp3) {
    // Clicked once before the loop, since a second click would turn the choice off again; Clear
    // does not touch it.
    Tags->CopyFromOriginalCheckBox.Click();
    for (const TKind kind : {TKind::Flac, TKind::Opus}) {
        Clear();
        AddRow(Make(kind, 2, 44100, SourceTag));
        ConvertTo(Targets[1]);
        TID3v1Tag tag;
        ASSERT_TRUE(tag.ReadFileInfo(Out("source.mp3")));
        EXPECT_EQ(tag.SongName(), "Night Train");
        EXPECT_EQ(tag.Artist(), "The Sleepers");
        // ID3v1 stores the track as a number, so the comment text "7" must have been converted on
        // the way.
        EXPECT_EQ(tag.AlbumTrack(), 7);
    }
}

class MissingLibraryJobTest : public FlacOpusJobTest {
protected:
    // The library names are global and outlive the test. Restoring and reloading them here, even
    // when the test stopped early by an exception, keeps later tests in the same process from
    // running without a codec.
    void TearDown() override {
        FLAC::LibraryFileName = "libFLAC.so.12";
        OpusFile::LibraryFileName = "libopusfile.so.0";
        OpusEnc::LibraryFileName = "libopusenc.so.0";
        LoadCodecLibraries();
    }
};

// The row of a file that needs the missing library fails with its name; the job goes on with the others.
TEST_F(MissingLibraryJobTest, OnlyTheFilesOfTheMissingLibraryFailWithItsName) {
    struct TCase {
        std::string* FileName;
        void (*Load)();
        const char* Message;
    };
    // The expected messages carry the usual library names although the file name is replaced
    // below, so the text must not come from the current value of LibraryFileName.
    const TCase cases[] = {
        {&FLAC::LibraryFileName, FLAC::LoadLibrary, "libFLAC.so.12 library could not be loaded."},
        {&OpusFile::LibraryFileName, OpusFile::LoadLibrary, "libopusfile.so.0 library could not be loaded."},
        {&OpusEnc::LibraryFileName, OpusEnc::LoadLibrary, "libopusenc.so.0 library could not be loaded."},
    };
    // The sources are made while all libraries are loaded, as encoding them needs the very ones
    // taken away below. For the same reason the loop does not call Clear, which would delete them.
    const std::string flac = Make(TKind::Flac, 2, 44100);
    const std::string opus = Make(TKind::Opus, 2, 44100);
    const std::string wav = MakeWav("plain.wav", 2, 44100, 16);
    for (const TCase& c : cases) {
        // Kept for putting the name back at the end of the case and for the labels.
        const std::string name = *c.FileName;
        *c.FileName = "libqpx-no-such-library.so.0";
        c.Load();
        for (const TTarget* target : {&Targets[0], &Targets[3], &Targets[4]}) {
            Form->ListView1.Rows().clear();
            // Explicit names are needed because two of the sources have the stem "source" and
            // would otherwise share one output file.
            AddRow(flac, "a");
            AddRow(opus, "b");
            AddRow(wav, "c");
            Form->FormatRadio(target->Format).Click();
            Convert();
            for (int32_t row = 0; row < 3; ++row) {
                // FLAC serves both reading and writing, whereas Opus has one library for each.
                // Without FLAC, a WAV target fails only row 0, but a FLAC target fails all three
                // rows. Without the Opus reading library row 1 fails for each target, and without
                // the encoding one all rows fail for the Opus target only.
                const bool needsFlac = row == 0 || target == &Targets[3];
                const bool needsOpusFile = row == 1;
                const bool needsOpusEnc = target == &Targets[4];
                const bool missing = (c.FileName == &FLAC::LibraryFileName && needsFlac) ||
                                     (c.FileName == &OpusFile::LibraryFileName && needsOpusFile) ||
                                     (c.FileName == &OpusEnc::LibraryFileName && needsOpusEnc);
                const std::string label = name + " row " + std::to_string(row) + target->Extension;
                if (missing) {
                    EXPECT_EQ(Row(row).State, TRowState::Failed) << label;
                    EXPECT_THAT(Row(row).ErrorText, HasSubstr(c.Message)) << label;
                    // A failed row must not leave a partial or empty output behind.
                    EXPECT_FALSE(std::filesystem::exists(Out(Row(row).Name + target->Extension))) << label;
                } else {
                    // The rows after a failed one must still finish, which shows that the job goes
                    // on.
                    EXPECT_EQ(Row(row).State, TRowState::Done) << label << ": " << Row(row).ErrorText;
                }
            }
            // The next library's case uses the same names, so a file left from this one would make
            // the check for a missing output fail wrongly.
            for (const auto& entry : std::filesystem::directory_iterator(OutFolder))
                std::filesystem::remove(entry.path());
        }
        *c.FileName = name;
        // Loads the real library again before the next case, so that just one is missing at a
        // time.
        c.Load();
    }
}

} // namespace
