// The conversion job with the Ogg Vorbis target: the channel wiring for each choice, the source's own rate,
// the comment every file carries, widened 8-bit sources and MP3 sources.
#include "job_fixture.h"

#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "wav/wave_in.h"

#include <algorithm>

namespace {

// The tests pick the Ogg target in the constructor, run the job and check both how the components
// were connected and what the written file holds. The channel choices are driven by a table whose
// cases name a source, a radio button and the expected route. Inputs are read after Convert and
// show the last row's wiring, so the tests that check them convert a single row.
class OggJobTest : public TJobTest {
protected:
    OggJobTest() { Form->OggFormatRadio.Click(); }
};

// In the table below ThroughChannelConverter is true just where Channels and OutChannels differ: 2
// to 1 needs the converter, 2 to 2 does not.
struct TWiringCase {
    const char* Label;
    bool OggSource;
    int32_t Channels;
    // A pointer to member, because the table is built without a form; each test applies it to its
    // own.
    TRadioButton TForm1::*Choice;
    bool ThroughChannelConverter;
    int32_t OutChannels;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the bytes of
// the struct.
void PrintTo(const TWiringCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class WiringTest : public OggJobTest, public ::testing::WithParamInterface<TWiringCase> {};

TEST_P(WiringTest, TheChannelsChoiceWiresTheSourceAsItsTableSays) {
    const TWiringCase& c = GetParam();
    (Form.get()->*c.Choice).Click();
    // Both kinds of source are called "source", so the output is source.ogg in every case.
    AddRow(c.OggSource ? MakeOgg("source.ogg", c.Channels, 44100)
                       : MakeWav("source.wav", c.Channels, 44100, 16));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    // The cast gives both branches one type, as the two readers are pointers to different classes.
    TAudioInput* source = c.OggSource ? static_cast<TAudioInput*>(Form->VorbisIn1) : Form->WaveIn1;
    if (c.ThroughChannelConverter) {
        EXPECT_EQ(Form->VorbisOut1->Input(), Form->MSConverter1);
        EXPECT_EQ(Form->MSConverter1->Input(), source);
    } else {
        EXPECT_EQ(Form->VorbisOut1->Input(), source);
    }
    const TDecodedAudio out = ReadOggFile(Out("source.ogg"));
    EXPECT_EQ(out.Channels, c.OutChannels);
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    OggPage, WiringTest,
    ::testing::Values(TWiringCase{"KeepMono", false, 1, &TForm1::OggKeepRadio, false, 1},
                      TWiringCase{"KeepStereo", false, 2, &TForm1::OggKeepRadio, false, 2},
                      TWiringCase{"MonoFromMono", false, 1, &TForm1::OggMonoRadio, false, 1},
                      TWiringCase{"MonoFromStereo", false, 2, &TForm1::OggMonoRadio, true, 1},
                      TWiringCase{"StereoFromMono", false, 1, &TForm1::OggStereoRadio, true, 2},
                      TWiringCase{"StereoFromStereo", false, 2, &TForm1::OggStereoRadio, false, 2},
                      TWiringCase{"MonoFromStereoOgg", true, 2, &TForm1::OggMonoRadio, true, 1},
                      TWiringCase{"MonoFromMonoOgg", true, 1, &TForm1::OggMonoRadio, false, 1}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(OggJobTest, TheSourceKeepsItsRateWhateverTheWavPageSays) {
    Form->RadioButton15.Click(); // 32000 Hz on the WAV page
    AddRow(MakeWav("slow.wav", 2, 22050, 16));
    Convert();
    // Neither the page's 32000 nor the 44100 that the MP3 target would stage this source to.
    EXPECT_EQ(ReadOggFile(Out("slow.ogg")).SampleRate, 22050);
}

TEST_F(OggJobTest, EveryFileCarriesTheCommentOnceEvenAfterAFailedRun) {
    const std::string comment = "COMMENT=Made with Quillaphonetix";
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    AddRow(MakeWav("b.wav", 2, 44100, 16, 0.05));
    // The failing row stands between good ones, so a comment it left in the encoder would show up
    // twice in c.ogg.
    BlockOutput("b.ogg");
    AddRow(MakeOgg("c.ogg", 1, 44100, 0.05));
    AddRow(MakeMp3("d.mp3", 2, 44100, 0.1));
    Convert();
    EXPECT_NE(Row(1).ErrorText, "");
    for (const char* name : {"a.ogg", "c.ogg", "d.ogg"}) {
        const std::vector<uint8_t> bytes = FileBytes(Out(name));
        int32_t found = 0;
        // Vorbis comments are stored as plain text, so a byte search finds them. Stepping one byte
        // past each match lets the search go on to a second one.
        for (auto at = bytes.begin();
             (at = std::search(at, bytes.end(), comment.begin(), comment.end())) != bytes.end(); ++at)
            ++found;
        EXPECT_EQ(found, 1) << name;
    }
    for (const int32_t row : {0, 2, 3})
        EXPECT_EQ(Row(row).Status, "Done") << row;
}

TEST_F(OggJobTest, EightBitSourcesAreWidenedBeforeTheEncoder) {
    // Stereo from a mono 8-bit source needs both converters in one chain, which shows their order:
    // widened to 16 bits first, then given its second channel.
    Form->OggStereoRadio.Click();
    AddRow(MakeWav("eight.wav", 1, 44100, 8));
    Convert();
    EXPECT_EQ(Form->VorbisOut1->Input(), Form->MSConverter1);
    EXPECT_EQ(Form->MSConverter1->Input(), Form->SampleConverter1);
    const TDecodedAudio out = ReadOggFile(Out("eight.ogg"));
    EXPECT_EQ(out.Channels, 2);
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
}

TEST_F(OggJobTest, Mp3SourcesAreDecodedIntoMemoryFirst) {
    Form->OggStereoRadio.Click();
    AddRow(MakeMp3("song.mp3", 1, 44100, 0.3));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(Form->VorbisOut1->Input(), Form->MSConverter1);
    // The decoded MP3 is read back through the WAV reader, so that reader is the source of the
    // second stage.
    EXPECT_EQ(Form->MSConverter1->Input(), Form->WaveIn1);
    const TDecodedAudio out = ReadOggFile(Out("song.ogg"));
    EXPECT_EQ(out.Channels, 2);
    EXPECT_EQ(out.SampleRate, 44100);
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
    EXPECT_EQ(Form->Engine().Route, nullptr);
    EXPECT_FALSE(Form->WaveIn1->StreamAssigned());
}

} // namespace
