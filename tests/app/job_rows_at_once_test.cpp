// Several rows converted at once by the window's engines: each row its own percentages and outcome, every
// engine writing with the option pages' settings, Abort stopping them all, rows of one name numbered in list
// order, "Remove converted files from list" taking only the rows that ended done.
#include "job_fixture.h"

#include "app/output_paths.h"
#include "codecs/ffmpeg_in.h"
#include "fileinfo/mp3_stream_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

class RowsAtOnceTest : public TJobTest {
protected:
    RowsAtOnceTest() { Form->FilesAtOnceBox.SetItemIndex(2); }

    int32_t RunningRows() {
        int32_t running = 0;
        for (const FileRow& row : Form->ListView1.Rows())
            running += row.State == TRowState::Running;
        return running;
    }
};

TEST_F(RowsAtOnceTest, EveryEngineWritesItsRowWithThePagesSettings) {
    Form->RadioButton11.Click(); // 22050 Hz
    Form->RadioButton7.Click();  // mono
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.5));
    AddRow(MakeOgg("b.ogg", 2, 48000, 0.5));
    AddRow(MakeFlac("c.flac", 2, 32000, 0.5));
    AddRow(MakeMp3("d.mp3", 2, 44100, 0.5));
    int32_t mostRunning = 0;
    OnStatus = [&](int32_t, const std::string&) { mostRunning = std::max(mostRunning, RunningRows()); };
    Convert();
    EXPECT_EQ(mostRunning, 3);
    EXPECT_EQ(Form->EngineCount(), 3u);
    for (int32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(Row(row).FullPath);
        EXPECT_EQ(Row(row).State, TRowState::Done) << Row(row).ErrorText;
        EXPECT_EQ(Statuses(row), (Sequence{"%", "Done"}));
        const TDecodedAudio audio = ReadWavFile(Out(Row(row).Name + ".wav"));
        EXPECT_EQ(audio.SampleRate, 22050);
        EXPECT_EQ(audio.Channels, 1);
        EXPECT_NEAR(audio.ZeroCrossingsPerSecond(), 880, 60);
    }
    // Every engine let go of its route, and nothing but the four files is left. The three share the
    // processors among their FFmpeg decoders' threads.
    const auto shared = static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u) / 3);
    for (size_t engine = 0; engine < Form->EngineCount(); ++engine) {
        EXPECT_EQ(Form->Engine(engine).Route, nullptr);
        EXPECT_EQ(Form->Engine(engine).FFmpegIn1->DecodeThreads(), std::max(shared, 1));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(OutFolder), {}), 4);
}

TEST_F(RowsAtOnceTest, EveryEngineEncodesWithTheMp3PagesSettings) {
    Form->Mp3FormatRadio.Click();
    Form->ComboBox2.Select(4); // "64"
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        AddRow(MakeWav(name, 2, 44100, 16, 0.5));
    Convert();
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(Row(row).State, TRowState::Done) << Row(row).ErrorText;
        TMP3StreamInfo info;
        info.ReadFileInfo(Out(Row(row).Name + ".mp3"));
        EXPECT_EQ(info.BitRate(), 64) << Row(row).Name;
    }
}

TEST_F(RowsAtOnceTest, AbortStopsEveryRunningRowAndStartsNoOther) {
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        AddRow(MakeWav(name, 2, 44100, 16, 2.0));
    OnStatus = [&](int32_t, const std::string& Status) {
        if (Status.back() == '%' && RunningRows() == 3)
            Form->JvXPButton1.Click();
    };
    Convert();
    EXPECT_TRUE(Form->AbortRequested);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Row(row).State, TRowState::Aborted) << row;
    EXPECT_EQ(Row(3).State, TRowState::Waiting);
    EXPECT_TRUE(Statuses(3).empty());
    // No file written, no temporary one left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(OutFolder), {}), 0);
    EXPECT_FALSE(Form->ComponentsRunning());
    EXPECT_TRUE(Form->TabSheet2.Enabled() && Form->JvXPButton4.Enabled());
}

TEST_F(RowsAtOnceTest, RowsOfOneNameAreNumberedInListOrderWhicheverEndsFirst) {
    // The first row is the longest: the others end before it.
    std::filesystem::create_directories(Dir.Path("x"));
    std::filesystem::create_directories(Dir.Path("y"));
    std::filesystem::create_directories(Dir.Path("z"));
    AddRow(MakeWav("x/same.wav", 1, 44100, 16, 1.5));
    AddRow(MakeWav("y/same.wav", 2, 44100, 16, 0.1));
    AddRow(MakeWav("z/same.wav", 2, 44100, 16, 0.2));
    Convert();
    EXPECT_EQ(ReadWavFile(Out("same.wav")).Channels, 1);
    EXPECT_EQ(ReadWavFile(Out("same (2).wav")).Frames(), 4410);
    EXPECT_EQ(ReadWavFile(Out("same (3).wav")).Frames(), 8820);
    EXPECT_EQ(Row(0).Reason, TRowReason::None);
    EXPECT_EQ(Row(1).ErrorText, "written as same (2).wav");
    EXPECT_EQ(Row(2).ErrorText, "written as same (3).wav");
}

TEST_F(RowsAtOnceTest, RemoveConvertedTakesOnlyTheRowsThatEndedDone) {
    Form->RemoveConvertedCheckBox.Click();
    Form->ComboBox7.Select(static_cast<int32_t>(TExistingOutputs::Skip));
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.3));
    AddRow(MakeWav("kept.wav", 2, 44100, 16, 0.3));
    AddRow(MakeWav("c.wav", 2, 44100, 16, 0.3));
    AddRow(MakeWav("d.wav", 2, 44100, 16, 0.3));
    Dir.Write("out/kept.wav", std::vector<uint8_t>(8, 1));
    Convert();
    ASSERT_EQ(Form->ListView1.Count(), 1);
    EXPECT_EQ(Row(0).Name, "kept");
    EXPECT_EQ(Row(0).State, TRowState::Skipped);
}

// The rule both front ends start rows by: the first waiting row whose file no row ahead of it and no
// running row writes.
TEST(NextStartable, TakesTheFirstRowWhoseFileNoEarlierOrRunningRowWrites) {
    struct TCase {
        std::vector<std::string> Waiting;
        std::vector<std::string> Running;
        std::optional<size_t> Next;
    };
    const TCase cases[] = {
        {{"/o/a.wav", "/o/b.wav"}, {}, 0},
        {{"/o/a.wav", "/o/b.wav"}, {"/o/a.wav"}, 1},
        // Written differently, the same file.
        {{"/o/./a.wav", "/o/b.wav"}, {"/o/x/../a.wav"}, 1},
        // A row waits behind an earlier row of its file, even when that one cannot start either.
        {{"/o/a.wav", "/o/a.wav", "/o/c.wav"}, {"/o/a.wav"}, 2},
        {{"/o/a.wav", "/o/a.wav"}, {"/o/a.wav"}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextStartable(c.Waiting, c.Running), c.Next) << c.Waiting.size() << " " << c.Running.size();
}

} // namespace
