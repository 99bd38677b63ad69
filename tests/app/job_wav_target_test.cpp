// The conversion job with the WAV target: the converter chain for each source shape and WAV page choice,
// output names, Ogg Vorbis and MP3 sources (shortcut and staged), Abort, row failures and routing errors.
#include "job_fixture.h"

#include "codecs/mp3_to_wav.h"
#include "codecs/vorbis_in.h"
#include "converters/audio_converters.h"
#include "fileinfo/wave_chunks.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <filesystem>

namespace {

struct TChainCase {
    const char* Label;
    int32_t Rate, Bits, Channels;
    // WAV page: "Keep as it is" (0), "8" or "16"; channels "Keep as it is" (0), "Mono" (1) or "Stereo" (2);
    // the sampling frequency chosen.
    int32_t WantBits, WantChannels, OutRate;
    std::vector<std::string> Chain;
    int32_t OutBits, OutChannels;
};

void PrintTo(const TChainCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class ChainTest : public TJobTest, public ::testing::WithParamInterface<TChainCase> {};

TEST_P(ChainTest, ChainsTheConvertersTheSourceNeedsAndWritesTheChosenFormat) {
    const TChainCase& c = GetParam();
    if (c.WantBits == 8)
        Form->RadioButton4.Click();
    else if (c.WantBits == 16)
        Form->RadioButton5.Click();
    if (c.WantChannels == 1)
        Form->RadioButton7.Click();
    else if (c.WantChannels == 2)
        Form->RadioButton8.Click();
    if (c.OutRate == 22050)
        Form->RadioButton11.Click();
    const double seconds = 0.2;
    AddRow(MakeWav("source.wav", c.Channels, c.Rate, c.Bits, seconds));

    Convert();

    EXPECT_EQ(ChainNames(Form->WaveOut1->Input()), c.Chain);
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(Row(0).ErrorText, "");
    const TDecodedAudio out = ReadWavFile(Out("source.wav"));
    EXPECT_EQ(out.SampleRate, c.OutRate);
    EXPECT_EQ(out.BitsPerSample, c.OutBits);
    EXPECT_EQ(out.Channels, c.OutChannels);
    EXPECT_NEAR(static_cast<double>(out.Frames()), seconds * c.OutRate, c.OutRate * 0.01);
    // Still the tone: data of the wrong sample size or channel layout would not be.
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
}

const std::vector<std::string> None{};

INSTANTIATE_TEST_SUITE_P(
    WavPage, ChainTest,
    ::testing::Values(
        TChainCase{"Defaults44100", 44100, 16, 2, 0, 0, 44100, None, 16, 2},
        TChainCase{"Defaults22050Stereo", 22050, 16, 2, 0, 0, 44100, {"RateConverter1"}, 16, 2},
        TChainCase{
            "Defaults8Bit22050", 22050, 8, 1, 0, 0, 44100, {"RateConverter1", "SampleConverter1"}, 16, 1},
        TChainCase{"Keep8Bit", 44100, 8, 2, 0, 0, 44100, None, 8, 2},
        TChainCase{"MonoFromStereo", 44100, 16, 2, 0, 1, 44100, {"MSConverter1"}, 16, 1},
        TChainCase{"StereoFromStereo", 44100, 16, 2, 0, 2, 44100, None, 16, 2},
        TChainCase{"StereoFromMono", 44100, 16, 1, 0, 2, 44100, {"MSConverter1"}, 16, 2},
        TChainCase{"EightFrom16", 44100, 16, 2, 8, 0, 44100, {"SampleConverter2"}, 8, 2},
        TChainCase{"EightFrom8", 44100, 8, 2, 8, 0, 44100, None, 8, 2},
        TChainCase{"SixteenFrom8", 44100, 8, 2, 16, 0, 44100, {"SampleConverter2"}, 16, 2},
        // "Keep as it is" keeps 8 bits through the channel converter's 16.
        TChainCase{"StereoFrom8BitMono",
                   44100,
                   8,
                   1,
                   0,
                   2,
                   44100,
                   {"SampleConverter2", "MSConverter1", "SampleConverter1"},
                   8,
                   2},
        TChainCase{"EightMonoFrom8Bit22050",
                   22050,
                   8,
                   2,
                   8,
                   1,
                   44100,
                   {"SampleConverter2", "RateConverter1", "MSConverter1", "SampleConverter1"},
                   8,
                   1},
        TChainCase{"Chosen22050", 44100, 16, 2, 0, 0, 22050, {"RateConverter1"}, 16, 2},
        // Fewer channels are made before resampling, more after it.
        TChainCase{
            "MonoFromStereo22050", 22050, 16, 2, 0, 1, 44100, {"RateConverter1", "MSConverter1"}, 16, 1},
        TChainCase{
            "StereoFromMono22050", 22050, 16, 1, 0, 2, 44100, {"MSConverter1", "RateConverter1"}, 16, 2}),
    [](const auto& Info) { return std::string(Info.param.Label); });

using WavJobTest = TJobTest;

TEST_F(WavJobTest, OutputNameJoinsFolderAndEditedNameWithOneSeparator) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05), "first");
    AddRow(MakeWav("b.wav", 2, 44100, 16, 0.05), "second");
    Form->OutputFolderEdit.SetText(OutFolder + "/");
    EXPECT_EQ(Form->OutputPathOf(1), OutFolder + "/second.wav");
    Form->OutputFolderEdit.SetText(OutFolder);
    EXPECT_EQ(Form->OutputPathOf(1), OutFolder + "/second.wav");
    Form->OggFormatRadio.Click();
    EXPECT_EQ(Form->OutputPathOf(1), OutFolder + "/second.ogg");
    Form->WavFormatRadio.Click();

    Form->OutputFolderEdit.SetText(OutFolder + "/");
    Convert();
    EXPECT_TRUE(std::filesystem::exists(Out("first.wav")));
    EXPECT_TRUE(std::filesystem::exists(Out("second.wav")));
}

// No row of a job writes over another's output: the later one takes the next free name and says so.
TEST_F(WavJobTest, RowsWithOneOutputGetNamesOfTheirOwn) {
    Dir.Write("out/same (2).wav", {'x'});
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05), "same");
    AddRow(MakeWav("b.wav", 1, 44100, 16, 0.05), "same");
    AddRow(MakeWav("c.wav", 1, 22050, 16, 0.05), "SAME");
    Convert();
    EXPECT_EQ(ReadWavFile(Out("same.wav")).Channels, 2);
    EXPECT_EQ(Row(0).ErrorText, "");
    // "same (2).wav" was there before the job: it is no free name.
    EXPECT_EQ(ReadWavFile(Out("same (3).wav")).Channels, 1);
    EXPECT_EQ(Row(1).State, TRowState::Done);
    EXPECT_EQ(Row(1).Reason, TRowReason::WrittenAs);
    EXPECT_EQ(Row(1).ErrorText, "written as same (3).wav");
    EXPECT_EQ(FileBytes(Out("same (2).wav")), std::vector<uint8_t>{'x'});
    // Another name on a file system that tells letter cases apart.
    EXPECT_EQ(ReadWavFile(Out("SAME.wav")).Channels, 1);
    EXPECT_EQ(Row(2).Reason, TRowReason::None);
}

TEST_F(WavJobTest, OptionsAreLockedWhileTheJobRunsAndUnlockedAfterIt) {
    AddRow(MakeWav("a.wav", 2, 44100, 16));
    std::vector<bool> lockedDuringJob;
    OnStatus = [&](int32_t, const std::string&) {
        // The pages stay in view, locked.
        bool locked = Form->JobRunning() && !Form->JvXPButton4.Enabled() && !Form->JvXPBar1Items2.Enabled();
        for (const TTabSheet* page : {&Form->TabSheet1, &Form->TabSheet2, &Form->TabSheet3, &Form->TabSheet4,
                                      &Form->TabSheet7, &Form->TabSheet8})
            locked = locked && !page->Enabled() && page->TabVisible() && page->Visible();
        lockedDuringJob.push_back(locked);
    };
    Form->JvXPBar1Items2.Click();
    ASSERT_FALSE(lockedDuringJob.empty());
    EXPECT_EQ(lockedDuringJob, std::vector<bool>(lockedDuringJob.size(), true));
    EXPECT_FALSE(Form->JobRunning());
    EXPECT_TRUE(Form->TabSheet1.Enabled() && Form->TabSheet2.Enabled() && Form->TabSheet8.Enabled());
    EXPECT_TRUE(Form->JvXPButton4.Enabled() && Form->JvXPBar1Items2.Enabled());
}

TEST_F(WavJobTest, EmptyListChangesNothingAndLeavesTheOptionsUnlocked) {
    Form->RemoveConvertedCheckBox.SetChecked(true);
    Convert();
    EXPECT_EQ(Form->ListView1.Count(), 0);
    EXPECT_TRUE(Form->TabSheet2.Enabled() && Form->JvXPButton4.Enabled());
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(WavJobTest, RemoveConvertedFilesRemovesOnlyTheRowsThatShowDone) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    AddRow(MakeWav("b.wav", 2, 44100, 16, 0.05));
    BlockOutput("b.wav");
    AddRow(MakeWav("c.wav", 2, 44100, 16, 0.05));
    Form->RemoveConvertedCheckBox.SetChecked(true);
    Convert();
    ASSERT_EQ(Form->ListView1.Count(), 1);
    EXPECT_EQ(Row(0).Name, "b");
    EXPECT_TRUE(std::filesystem::exists(Out("a.wav")) && std::filesystem::exists(Out("c.wav")));
}

TEST_F(WavJobTest, OutputThatCannotBeCreatedFailsItsRowAndTheJobGoesOn) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    BlockOutput("a.wav");
    AddRow(MakeWav("b.wav", 2, 44100, 16, 0.05));
    Form->ListView1.Row(0).Status = "Done";
    Convert();
    EXPECT_EQ(Row(0).Status, "Failed"); // not the Status of an earlier job
    EXPECT_NE(Row(0).ErrorText.find("a.wav"), std::string::npos) << Row(0).ErrorText;
    EXPECT_EQ(Row(1).Status, "Done");
    EXPECT_EQ(Row(1).ErrorText, "");
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(WavJobTest, UnreadableSourceEndsTheJobWithItsMessage) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    AddRow(Dir.Path("gone.wav"));
    AddRow(MakeWav("c.wav", 2, 44100, 16, 0.05));
    Convert();
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].rfind("Cannot open file \"" + Dir.Path("gone.wav") + "\".", 0), 0u)
        << Services.Messages[0];
    EXPECT_EQ(Row(1).ErrorText, Services.Messages[0]);
    EXPECT_EQ(Row(0).Status, "Done");
    EXPECT_EQ(Row(2).Status, "");
    EXPECT_FALSE(std::filesystem::exists(Out("c.wav")));
    EXPECT_TRUE(Form->TabSheet2.Enabled() && Form->JvXPButton4.Enabled());
}

TEST_F(WavJobTest, AbortStopsTheRunningOutputAndSkipsTheRemainingRows) {
    AddRow(MakeWav("long.wav", 2, 44100, 16, 1.0));
    const std::string earlier = Dir.Write("out/long.wav", std::vector<uint8_t>(64, 0x42));
    AddRow(MakeWav("next.wav", 2, 44100, 16, 0.05));
    Form->ListView1.Row(1).Status = "Done";
    OnStatus = [&](int32_t RowIndex, const std::string& Status) {
        if (RowIndex == 0 && Status.back() == '%')
            Form->JvXPButton1.Click();
    };
    Convert();
    EXPECT_TRUE(Form->AbortRequested);
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Aborted"}));
    EXPECT_EQ(Row(0).State, TRowState::Aborted);
    EXPECT_EQ(Row(1).Status, "Done");
    EXPECT_FALSE(std::filesystem::exists(Out("next.wav")));
    // No half file replaces the earlier one, and the temporary file is gone.
    EXPECT_EQ(FileBytes(earlier), std::vector<uint8_t>(64, 0x42));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(OutFolder), {}), 1);
    EXPECT_TRUE(Form->TabSheet2.Enabled() && Form->JvXPButton4.Enabled());
}

TEST_F(WavJobTest, AbortWithoutAJobOnlySetsTheFlagThatTheNextJobClears) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    Form->JvXPButton1.Click();
    EXPECT_TRUE(Form->AbortRequested);
    Convert();
    EXPECT_FALSE(Form->AbortRequested);
    EXPECT_EQ(Row(0).Status, "Done");
}

struct TOwnSourceCase {
    const char* Label;
    const char* Source;
    const char* Format;
};

void PrintTo(const TOwnSourceCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class OwnSourceTest : public TJobTest, public ::testing::WithParamInterface<TOwnSourceCase> {};

TEST_P(OwnSourceTest, OutputThatWouldBeItsOwnSourceIsRefusedAndTheSourceKept) {
    const TOwnSourceCase& c = GetParam();
    const std::string name = c.Source;
    const std::string source = name == "song.wav"   ? MakeWav(name, 2, 44100, 16, 0.05)
                               : name == "song.mp3" ? MakeMp3(name, 2, 44100, 0.1)
                                                    : MakeOgg(name, 2, 44100, 0.1);
    const std::vector<uint8_t> before = FileBytes(source);
    // The same folder spelled another way.
    Form->OutputFolderEdit.SetText(std::filesystem::path(source).parent_path().string() + "/./");
    Form->FormatRadio(c.Format).Click();
    AddRow(source);
    AddRow(MakeWav("other.wav", 2, 44100, 16, 0.05), "other-out");
    Convert();
    EXPECT_NE(Row(0).ErrorText.find("source file itself"), std::string::npos) << Row(0).ErrorText;
    EXPECT_EQ(Row(0).Status, "Failed");
    EXPECT_EQ(FileBytes(source), before);
    EXPECT_EQ(Row(1).Status, "Done");
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, OwnSourceTest,
                         ::testing::Values(TOwnSourceCase{"Wav", "song.wav", "wav"},
                                           TOwnSourceCase{"Mp3", "song.mp3", "mp3"},
                                           TOwnSourceCase{"Ogg", "song.ogg", "ogg"}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(WavJobTest, OggSourceAt22050IsResampledTo44100) {
    AddRow(MakeOgg("voice.ogg", 2, 22050, 0.3));
    Convert();
    EXPECT_EQ(ChainNames(Form->WaveOut1->Input()), (std::vector<std::string>{"RateConverter1"}));
    EXPECT_EQ(Form->RateConverter1->Input(), Form->VorbisIn1);
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    const TDecodedAudio out = ReadWavFile(Out("voice.wav"));
    EXPECT_EQ(out.SampleRate, 44100);
    EXPECT_EQ(out.Channels, 2);
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
}

// Three channels: a frame (6 bytes) does not divide the reader's buffer, which once ended such files early.
TEST_F(WavJobTest, ThreeChannelOggIsWrittenAsItIsOrDownmixed) {
    AddRow(MakeSurroundOgg("surround.ogg", 3, 44100));
    Convert();
    EXPECT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
    EXPECT_EQ(Form->WaveOut1->Input(), Form->VorbisIn1);
    {
        TFileStream file(Out("surround.wav"), fmOpenRead);
        const TWaveHeader header = ReadWaveHeader(file);
        EXPECT_EQ(header.Channels(), 3);
        EXPECT_TRUE(header.Extensible());
        // Every frame arrived: 0.1 s of three 16-bit channels after the 68-byte extensible header.
        EXPECT_EQ(header.DataStart, 68);
        EXPECT_EQ(header.DataSize, 4410u * 3 * 2);
        EXPECT_EQ(header.DataBytes, 4410 * 3 * 2);
    }

    Form->ListView1.Row(0).Status.clear();
    Form->RadioButton7.Click(); // "Mono"
    Convert();
    EXPECT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
    const TDecodedAudio mono = ReadWavFile(Out("surround.wav"));
    EXPECT_EQ(mono.Channels, 1);
    EXPECT_EQ(mono.Frames(), 4410);
    EXPECT_NEAR(mono.ZeroCrossingsPerSecond(), 880, 60);
}

TEST_F(WavJobTest, EightBitSourceIsWidenedForImaAdpcm) {
    Form->ComboBox1.Select(2); // "DviAdPcm"
    AddRow(MakeWav("eight.wav", 2, 44100, 8));
    AddRow(MakeWav("eight22.wav", 1, 22050, 8));
    Form->RadioButton4.Click(); // "8" cannot hold for ADPCM, which codes 16-bit samples
    Convert();
    for (const char* name : {"eight.wav", "eight22.wav"}) {
        const TDecodedAudio out = ReadWavFile(Out(name));
        EXPECT_EQ(out.WavType, wtDVIADPCM) << name;
        EXPECT_EQ(out.SampleRate, 44100) << name;
        EXPECT_NEAR(static_cast<double>(out.Frames()), 0.25 * 44100, 1024) << name;
        EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60) << name;
    }
    EXPECT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
}

TEST_F(WavJobTest, Mp3WithNothingToConvertIsDecodedStraightIntoTheOutputFile) {
    AddRow(MakeMp3("song.mp3", 2, 44100, 0.5));
    Form->WaveOut1->SetInput(nullptr);
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(Form->WaveOut1->Input(), nullptr); // the writer had no part in it
    EXPECT_EQ(Form->Engine().Route, nullptr);
    const TDecodedAudio out = ReadWavFile(Out("song.wav"));
    EXPECT_EQ(out.SampleRate, 44100);
    EXPECT_EQ(out.BitsPerSample, 16);
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
    EXPECT_EQ(Form->MP3ToWav1->InputFile(), "");
    EXPECT_EQ(Form->MP3ToWav1->OutputFile(), "");
}

class StagedMp3Test : public TJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StagedMp3Test, Mp3ThatNeedsConvertingIsStagedAndShowsDoneOnlyAtTheEnd) {
    Form->WakeOnCompletion = GetParam();
    AddRow(MakeMp3("song48.mp3", 2, 48000, 0.5));
    AddRow(MakeMp3("mono.mp3", 1, 44100, 0.3));
    Form->RadioButton8.Click(); // "Stereo": the mono one is staged too
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(Statuses(1), (Sequence{"%", "Done"}));
    const TDecodedAudio first = ReadWavFile(Out("song48.wav"));
    EXPECT_EQ(first.SampleRate, 44100);
    EXPECT_NEAR(static_cast<double>(first.Frames()), 0.5 * 44100, 44100 * 0.06);
    EXPECT_NEAR(first.ZeroCrossingsPerSecond(), 880, 60);
    EXPECT_EQ(ReadWavFile(Out("mono.wav")).Channels, 2);
    EXPECT_EQ(Form->Engine().Route, nullptr);
    EXPECT_FALSE(Form->WaveIn1->StreamAssigned());
}

INSTANTIATE_TEST_SUITE_P(BothWaits, StagedMp3Test, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "WakeOnCompletion" : "Pauses"; });

TEST_F(WavJobTest, Mp3IsStagedWhenTheWavTypeAsksForAdpcm) {
    Form->ComboBox1.Select(2); // "DviAdPcm"
    AddRow(MakeMp3("song.mp3", 2, 44100, 0.3));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Done"}));
    EXPECT_EQ(ReadWavFile(Out("song.wav")).WavType, wtDVIADPCM);
}

TEST_F(WavJobTest, AbortWhileDecodingEndsTheDecodeAndLeavesNoFile) {
    AddRow(MakeMp3("long.mp3", 2, 48000, 1.0));
    OnStatus = [&](int32_t, const std::string& Status) {
        if (Status.back() == '%' && Form->MP3ToWav1->IsDecoding() && !Form->AbortRequested)
            Form->JvXPButton1.Click();
    };
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"%", "Aborted"}));
    EXPECT_TRUE(std::filesystem::is_empty(OutFolder));
    EXPECT_EQ(Form->Engine().Route, nullptr);
}

TEST_F(WavJobTest, Mp3WithoutAFrameFailsItsRowAndLeavesNoStagingBehind) {
    AddRow(Dir.Write("noise.mp3", std::vector<uint8_t>(5000, 0x55)));
    AddRow(MakeWav("next.wav", 2, 22050, 16, 0.05));
    Convert();
    EXPECT_EQ(Row(0).Status.find("Done"), std::string::npos);
    EXPECT_NE(Row(0).ErrorText, "");
    EXPECT_FALSE(std::filesystem::exists(Out("noise.wav")) &&
                 std::filesystem::file_size(Out("noise.wav")) > 0);
    EXPECT_EQ(Row(1).Status, "Done");
    EXPECT_EQ(Row(1).ErrorText, "");
    EXPECT_EQ(Form->Engine().Route, nullptr);
    EXPECT_FALSE(Form->WaveIn1->StreamAssigned());
}

TEST_F(WavJobTest, PauseWithMessagesServesQueuedCallsAndLastsLongerThanAsked) {
    bool served = false;
    MainThread::Post([&] { served = true; });
    const uint32_t start = GetTickCount();
    Form->PauseWithMessages(20);
    EXPECT_TRUE(served);
    EXPECT_GT(GetTickCount() - start, 20u);
}

TEST_F(WavJobTest, ClosingTheWindowDuringARunStopsItAndWaits) {
    for (const bool decoded : {false, true}) {
        SCOPED_TRACE(decoded);
        Form->RemoveAllRows();
        AddRow(decoded ? MakeMp3("long.mp3", 2, 48000, 1.0) : MakeWav("long.wav", 2, 44100, 16, 1.0));
        ASSERT_TRUE(Form->RouteRow(0));
        ASSERT_TRUE(Form->MP3ToWav1->IsDecoding() || Form->WaveOut1->Busy());
        Tags.reset();
        Form.reset();
        // The stopped run leaves neither a half file under the final name nor its temporary file.
        EXPECT_TRUE(std::filesystem::is_empty(OutFolder));
        Form = std::make_unique<TForm1>(Services);
        Form->OutputFolderEdit.SetText(OutFolder);
        Tags = std::make_unique<TForm2>(*Form);
    }
}

} // namespace

// With progress reports off (a front end that shows none) the rows get only their end: staged MP3 and WAV
// alike.
TEST_F(WavJobTest, WithoutProgressReportsRowsShowOnlyDone) {
    Form->SetProgressReports(false);
    AddRow(MakeMp3("song.mp3", 2, 48000, 0.5));
    AddRow(MakeWav("tone.wav", 2, 22050, 16, 0.5));
    Convert();
    EXPECT_EQ(Statuses(0), (Sequence{"Done"}));
    EXPECT_EQ(Statuses(1), (Sequence{"Done"}));
    EXPECT_EQ(ReadWavFile(Out("song.wav")).SampleRate, 44100);
    EXPECT_EQ(ReadWavFile(Out("tone.wav")).SampleRate, 44100);
}
