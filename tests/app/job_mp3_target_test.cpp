// The conversion job with the MP3 target: WAV sources straight or staged, Ogg Vorbis and MP3 sources, the
// tag rules, and the staging state after successes and failures.
#include "job_fixture.h"

#include "codecs/mp3_out.h"
#include "codecs/vorbis_in.h"
#include "converters/audio_converters.h"
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/mp3_stream_info.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <filesystem>

namespace {

// Each test clicks options on the form, adds rows for generated sources, runs Convert, and then
// checks the row statuses, the decoded files and the inputs the components still have. The MP3
// target is picked in the constructor, so a test clicks a format radio only to leave it. Inputs
// read after the job are those the last row left behind, which makes the order of the rows matter.
// Choices on the form last from one Convert to the next within a test, and the tests with two
// conversions rely on that.
class Mp3JobTest : public TJobTest {
protected:
    Mp3JobTest() { Form->Mp3FormatRadio.Click(); }

    static TMP3StreamInfo StreamInfo(const std::string& Path) {
        TMP3StreamInfo info;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so only
        // compile in void functions. After a failed read the caller still gets the object, and its
        // own checks may fail as well.
        EXPECT_TRUE(info.ReadFileInfo(Path)) << Path;
        return info;
    }
    static TID3v1Tag Tag(const std::string& Path) {
        TID3v1Tag tag;
        EXPECT_TRUE(tag.ReadFileInfo(Path)) << Path;
        return tag;
    }
    // Nothing of a staging is left for the next file.
    void ExpectNoStagingLeft() {
        // Called once the job has ended: a route still set, or a stream still assigned to the WAV
        // writer or reader, would carry over into the next row.
        EXPECT_EQ(Form->Engine().Route, nullptr);
        EXPECT_FALSE(Form->WaveOut1->StreamAssigned());
        EXPECT_FALSE(Form->WaveIn1->StreamAssigned());
    }
};

TEST_F(Mp3JobTest, StereoWavAt44100GoesStraightToTheEncoder) {
    AddRow(MakeWav("song.wav", 2, 44100, 16));
    // Cleared beforehand so that the null check after the job shows that this route never
    // connected the WAV writer.
    Form->WaveOut1->SetInput(nullptr);
    Convert();
    EXPECT_EQ(Form->MP3Out1->Input(), Form->WaveIn1);
    EXPECT_EQ(Form->WaveOut1->Input(), nullptr);
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    const TDecodedAudio out = DecodeMp3File(Out("song.mp3"));
    EXPECT_EQ(out.SampleRate, 44100);
    EXPECT_EQ(out.Channels, 2);
    // A 440 Hz tone crosses zero twice per period, so 880 times a second; 820 to 940 is accepted.
    // Audio taken at twice its rate would show as about 1760.
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
}

TEST_F(Mp3JobTest, MonoWavIsStagedAsStereoAndKeepWritesAMonoFile) {
    AddRow(MakeWav("voice.wav", 1, 44100, 16));
    Convert();
    // Two stages ran, yet only one "Done" may show: the end of the staging is not the end of the
    // row.
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_TRUE(StreamInfo(Out("voice.mp3")).IsMono());
    // The encoder's mode makes the file mono, although its input was staged as stereo.
    EXPECT_EQ(Form->MP3Out1->Mode(), TMP3Mode::MONO);
    EXPECT_EQ(DecodeMp3File(Out("voice.mp3")).Channels, 1);
    ExpectNoStagingLeft();
}

TEST_F(Mp3JobTest, StagingThroughTheRateConverterGivesTheWavPageItsChoicesBack) {
    Form->RadioButton15.Click(); // 32000 Hz
    AddRow(MakeWav("slow.wav", 2, 22050, 16));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    const TDecodedAudio mp3 = DecodeMp3File(Out("slow.mp3"));
    EXPECT_EQ(mp3.SampleRate, 44100);
    EXPECT_NEAR(mp3.ZeroCrossingsPerSecond(), 880, 60);
    // The file above has 44100 Hz, so the converter did not run at the page's rate for the
    // staging; 32000 here is the user's choice put back.
    EXPECT_EQ(Form->RateConverter1->OutSampleRate(), 32000);
    ExpectNoStagingLeft();

    // The WAV target afterwards: the chosen rate, and "Stereo" with a stereo source adds no channel
    // converter.
    Form->WavFormatRadio.Click();
    Form->RadioButton8.Click();
    AddRow(MakeWav("after.wav", 2, 44100, 16));
    Convert();
    // The row of slow.wav is still in the list, so this is the chain of after.wav, the last row:
    // 44100 Hz down to 32000.
    EXPECT_EQ(ChainNames(Form->WaveOut1->Input()), (std::vector<std::string>{"RateConverter1"}));
    EXPECT_EQ(ReadWavFile(Out("after.wav")).SampleRate, 32000);
    EXPECT_FALSE(std::filesystem::exists(Out("after.mp3")));
}

TEST_F(Mp3JobTest, EightBitStereoAt44100IsWidenedBeforeTheEncoder) {
    AddRow(MakeWav("eight.wav", 2, 44100, 8));
    Convert();
    // Rate and channels already suit the encoder, only the 8 bits do not, so a single converter
    // between reader and encoder is enough and nothing is staged.
    EXPECT_EQ(Form->MP3Out1->Input(), Form->SampleConverter1);
    EXPECT_EQ(Form->SampleConverter1->Input(), Form->WaveIn1);
    EXPECT_NEAR(DecodeMp3File(Out("eight.mp3")).ZeroCrossingsPerSecond(), 880, 60);
}

// The source is mono, 22050 Hz and 8 bits, so it has to be staged, while the WAV page asks for 8
// bits and ADPCM. A staging writer that followed the page would not give the encoder 16-bit PCM.
TEST_F(Mp3JobTest, StagingDelivers16BitPcmWhateverTheWavPageSays) {
    Form->RadioButton4.Click(); // "8"
    Form->ComboBox1.Select(2);  // "DviAdPcm"
    AddRow(MakeWav("mono8.wav", 1, 22050, 8));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_NEAR(DecodeMp3File(Out("mono8.mp3")).ZeroCrossingsPerSecond(), 880, 60);
    // The page's type has to be on the writer again, so the PCM of the staging is only temporary.
    EXPECT_EQ(Form->WaveOut1->WavType(), wtDVIADPCM);
    EXPECT_EQ(Form->RateConverter1->OutSampleRate(), 44100);
    EXPECT_TRUE(Form->RadioButton4.Checked());
    ExpectNoStagingLeft();
}

TEST_F(Mp3JobTest, OggSourcesKeepTheirRateAndMonoOnesPassTheChannelConverter) {
    AddRow(MakeOgg("wide.ogg", 2, 48000));
    AddRow(MakeOgg("mono.ogg", 1, 44100));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(Statuses(1), (Sequence{"%", "Done"}));
    EXPECT_EQ(StreamInfo(Out("wide.mp3")).SampleRate(), 48000);
    // Wiring left by mono.ogg, the second row: the decoder feeds the encoder through the channel
    // converter with no WAV stage between them.
    EXPECT_EQ(Form->MP3Out1->Input(), Form->MSConverter1);
    EXPECT_EQ(Form->MSConverter1->Input(), Form->VorbisIn1);
    EXPECT_TRUE(StreamInfo(Out("mono.mp3")).IsMono());
}

TEST_F(Mp3JobTest, Mp3SourceIsDecodedFirstAndCopiesItsOriginalTag) {
    TID3v1Fields fields;
    fields.SongName = "Original song";
    fields.Artist = "Artist";
    fields.Album = "Album";
    fields.Year = "1999";
    fields.Comment = "A comment";
    fields.Track = 7;
    AddRow(MakeMp3("tagged.mp3", 2, 44100, 0.25, fields), "renamed");
    // Placed after the tagged file on purpose, since values left over from that file could only
    // show in a later row.
    AddRow(MakeWav("plain.wav", 2, 44100, 16));
    Tags->CopyFromOriginalCheckBox.SetChecked(true);
    // Both boxes are on so that they compete for the title: the first row has a tag to copy, the
    // second has only its name.
    Tags->FilenameAsTitleCheckBox.SetChecked(true);
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    ExpectNoStagingLeft();
    const TID3v1Tag tag = Tag(Out("renamed.mp3"));
    EXPECT_EQ(tag.SongName(), "Original song"); // the copy replaces the file name
    EXPECT_EQ(tag.Artist(), "Artist");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.Comment(), "A comment");
    EXPECT_EQ(tag.AlbumTrack(), 7);
    EXPECT_EQ(tag.Genre(), "Rock");
    EXPECT_NEAR(DecodeMp3File(Out("renamed.mp3")).ZeroCrossingsPerSecond(), 880, 60);
    // A WAV source without a tag keeps the tag window's values, none of the previous file's; its own
    // name is the title.
    const TID3v1Tag next = Tag(Out("plain.mp3"));
    EXPECT_EQ(next.SongName(), "plain");
    EXPECT_EQ(next.Artist(), "");
    // A track carried over from the first file would read 7 here.
    EXPECT_EQ(next.AlbumTrack(), 0);
}

TEST_F(Mp3JobTest, IncrementTrackFollowsTheRowPosition) {
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        AddRow(MakeWav(name, 2, 44100, 16, 0.05));
    // The number belongs to the first row and each later row adds its position: 5 + 0, 5 + 1, 5 +
    // 2.
    Tags->TrackEdit.SetText("5");
    Tags->IncrementTrackCheckBox.SetChecked(true);
    Convert();
    EXPECT_EQ(Tag(Out("one.mp3")).AlbumTrack(), 5);
    EXPECT_EQ(Tag(Out("two.mp3")).AlbumTrack(), 6);
    EXPECT_EQ(Tag(Out("three.mp3")).AlbumTrack(), 7);
}

TEST_F(Mp3JobTest, TrackThatIsNotANumberEndsTheJobWithTheConversionError) {
    AddRow(MakeWav("one.wav", 2, 44100, 16, 0.05));
    AddRow(MakeWav("two.wav", 2, 44100, 16, 0.05));
    Tags->TrackEdit.SetText("x5");
    Tags->IncrementTrackCheckBox.SetChecked(true);
    Convert();
    EXPECT_EQ(Services.Messages, (std::vector<std::string>{"'x5' is not a valid integer value"}));
    EXPECT_EQ(Row(0).Status, "Failed");
    // An empty status means that the row was never started: this error ends the whole job, whereas
    // after a file that fails the next row goes on.
    EXPECT_EQ(Row(1).Status, "");
    EXPECT_FALSE(std::filesystem::exists(Out("one.mp3")));
    EXPECT_TRUE(Form->TabSheet3.Enabled() && Form->JvXPButton4.Enabled());
}

TEST_F(Mp3JobTest, FilenameAsTitleUsesTheEditedName) {
    // The source on disk stays take3.wav; the edited name of the row gives both the output file
    // and the title.
    AddRow(MakeWav("take3.wav", 2, 44100, 16, 0.05), "Edited name");
    Tags->FilenameAsTitleCheckBox.SetChecked(true);
    Convert();
    EXPECT_EQ(Tag(Out("Edited name.mp3")).SongName(), "Edited name");
}

TEST_F(Mp3JobTest, FailedStagingWriterLeavesNoStagingForTheNextFiles) {
    Form->RadioButton15.Click(); // 32000 Hz
    // 3000 equal bytes hold no RIFF header, so this cannot be read as a WAV file.
    AddRow(Dir.Write("broken.wav", std::vector<uint8_t>(3000, 0x11)));
    AddRow(MakeWav("next.wav", 2, 44100, 16, 0.05));
    Convert();
    EXPECT_NE(Row(0).ErrorText, "");
    EXPECT_EQ(Row(0).Status, "Failed");
    EXPECT_EQ(Form->RateConverter1->OutSampleRate(), 32000);
    EXPECT_EQ(Statuses(1), (Sequence{"%", "Done"}));
    EXPECT_EQ(Form->MP3Out1->Input(), Form->WaveIn1); // routed straight, not by the staging rule
    ExpectNoStagingLeft();

    // A WAV-target conversion afterwards starts no MP3 stage.
    Form->WavFormatRadio.Click();
    // The first run wrote this file, so it has to go before its absence can say anything about the
    // second run.
    std::filesystem::remove(Out("next.mp3"));
    Convert();
    EXPECT_TRUE(std::filesystem::exists(Out("next.wav")));
    EXPECT_FALSE(std::filesystem::exists(Out("next.mp3")));
}

TEST_F(Mp3JobTest, FailedMp3StageLeavesNoStagingForTheNextFiles) {
    AddRow(MakeWav("slow.wav", 2, 22050, 16, 0.05));
    BlockOutput("slow.mp3");
    // Mono, so this row is staged in its turn and would meet whatever the failed row left behind.
    AddRow(MakeWav("next.wav", 1, 44100, 16, 0.05));
    Convert();
    // The staging writer's percentages, then the failure of the MP3 stage: never "Done".
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Failed"}));
    EXPECT_NE(Row(0).ErrorText.find("slow.mp3"), std::string::npos) << Row(0).ErrorText;
    EXPECT_EQ(Form->RateConverter1->OutSampleRate(), 44100);
    EXPECT_EQ(Statuses(1), (Sequence{"%", "Done"}));
    EXPECT_TRUE(StreamInfo(Out("next.mp3")).IsMono());
    ExpectNoStagingLeft();
}

} // namespace
