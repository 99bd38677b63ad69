// Staging in bounded memory: the stream between two stages goes on in an unnamed temporary file beside the
// output once it outgrows its bound, reads back what was written, and leaves nothing behind on any path a
// route ends by.
#include "job_fixture.h"

#include "app/staging_stream.h"
#include "platform/exceptions.h"

#include <filesystem>
#include <numeric>

namespace {

namespace fs = std::filesystem;

// Open files of this process in Folder that no longer have a name there.
int32_t UnnamedFilesIn(const std::string& Folder) {
    int32_t count = 0;
    // The error code keeps a failure to open /proc/self/fd from throwing; the loop then has no
    // entries and the count stays 0.
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        // Linux shows an open file without a name as its old path followed by "(deleted)". The
        // error code is set anew for each link, so a descriptor that cannot be read is skipped
        // alone.
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // The added slash keeps a sibling folder from matching: "stage" does not take in "stage2".
        if (!error && target.rfind(Folder + "/", 0) == 0 && target.find("(deleted)") != std::string::npos)
            ++count;
    }
    return count;
}

// Byte i is (7 + i) modulo 256, so index 248 holds 255 and index 249 wraps to 0. Bytes that are
// shifted or lost therefore show in a comparison.
std::vector<uint8_t> Pattern(size_t Size) {
    std::vector<uint8_t> bytes(Size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    return bytes;
}

TEST(StagingStream, GoesOnInAnUnnamedFileBeyondItsBoundAndReadsBackWhatWasWritten) {
    TScratchDir dir;
    const std::string folder = dir.Path("stage");
    fs::create_directory(folder);
    const std::vector<uint8_t> data = Pattern(10000);
    {
        // With a bound of 4096 the first 3000 bytes fit, and the next 7000 bring the total to
        // 10000 and force the spill.
        TStagingStream stream(folder, 4096);
        stream.WriteBuffer(data.data(), 3000);
        EXPECT_FALSE(stream.Spilled());
        stream.WriteBuffer(data.data() + 3000, 7000);
        EXPECT_TRUE(stream.Spilled());
        EXPECT_EQ(stream.Size(), 10000);
        // A header patched in place after the data, as the writers do at their end.
        stream.SetPosition(4);
        // Overwrites bytes 4 to 7, which held 11 to 14. The position moves to 8 while the end
        // stays at 10000.
        stream.WriteBuffer("RIFF", 4);
        EXPECT_EQ(stream.Position(), 8);
        stream.Seek(0, TSeekOrigin::soEnd);
        EXPECT_EQ(stream.Position(), 10000);

        std::vector<uint8_t> back(10000);
        stream.SetPosition(0);
        // Asks for more than the stream holds: Read has to stop at the end and return the 10000
        // bytes, which is all that back has room for. The read after it returns 0 instead of
        // throwing.
        EXPECT_EQ(stream.Read(back.data(), 20000), 10000);
        EXPECT_EQ(stream.Read(back.data(), 1), 0);
        std::vector<uint8_t> expected = data;
        std::copy_n("RIFF", 4, expected.begin() + 4);
        EXPECT_EQ(back, expected);

        // Shrinking far below the bound does not bring the data back to memory; the file is still
        // open afterwards.
        stream.SetSize(20);
        EXPECT_EQ(stream.Size(), 20);
        // The folder lists nothing although the file exists, which the descriptor count proves.
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(UnnamedFilesIn(folder), 1);
    }
    // The stream died with the block above, and its descriptor went with it.
    EXPECT_EQ(UnnamedFilesIn(folder), 0);
}

TEST(StagingStream, FolderThatCannotHoldTheFileFailsTheWriteWithItsReason) {
    TScratchDir dir;
    // The folder is never created. The first 100 bytes fill the bound exactly and need no file, so
    // the failure comes only with byte 101.
    TStagingStream stream(dir.Path("missing"), 100);
    const std::vector<uint8_t> data = Pattern(300);
    stream.WriteBuffer(data.data(), 100);
    try {
        stream.WriteBuffer(data.data(), 1);
        FAIL() << "the write went through";
    } catch (const EWriteError& E) {
        // The system's own reason has to be part of the message.
        EXPECT_NE(std::string(E.what()).find("No such file or directory"), std::string::npos) << E.what();
    }
    // What memory held is still there.
    std::vector<uint8_t> back(100);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(back.data(), 100), 100);
    EXPECT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + 100));
}

class StagingJobTest : public TJobTest {
protected:
    StagingJobTest() {
        // 65536 bytes, well below what the sources hold as samples: two seconds of 16-bit stereo
        // at 22050 Hz are 176400 bytes.
        Form->StagingMemoryBound = 64 << 10;
        // The staging is looked at while its stage runs, at every percentage: spilled, nameless, in the
        // output's folder.
        Form->ListView1.Subscribe([this] {
            // The order matters: the route and its staging are null for part of a run, and each is
            // tested before it is used.
            if (Form->Engine().Route && Form->Engine().Route->StagingStream &&
                Form->Engine().Route->StagingStream->Spilled() && !Seen) {
                // Set before Interrupt runs, so that a list change caused by the interruption does
                // not enter this block again.
                Seen = true;
                UnnamedDuringRun = UnnamedFilesIn(OutFolder);
                // An empty function counts as false, so tests that set none only observe.
                if (Interrupt)
                    Interrupt();
            }
        });
    }

    // Only Expected is left in the output folder, and no staging file stays open.
    void ExpectOnlyLeft(const std::vector<std::string>& Expected) {
        // A directory is listed in no particular order and the comparison is ordered, so Expected
        // may hold one name at most.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(OutFolder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, Expected);
        EXPECT_EQ(UnnamedFilesIn(OutFolder), 0);
        EXPECT_EQ(Form->Engine().Route, nullptr);
    }

    // Stays true after the first sighting, so a test that converts twice must reset it in between.
    bool Seen = false;
    int32_t UnnamedDuringRun = 0;
    // Called once per sighting, from inside the running conversion and after the files are
    // counted.
    std::function<void()> Interrupt;
};

// Source also selects how the input is made: "song.mp3" is encoded as MP3, any other name becomes
// a 22050 Hz WAV.
struct TStagedCase {
    const char* Label;
    const char* Source;
    const char* Format;
    const char* Output;
};

// GoogleTest finds this by argument lookup and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const TStagedCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class StagedRouteTest : public StagingJobTest, public ::testing::WithParamInterface<TStagedCase> {};

TEST_P(StagedRouteTest, StagingSpillsIntoAnUnnamedFileAndTheOutputHasTheWholeLength) {
    const TStagedCase& c = GetParam();
    const std::string name = c.Source;
    AddRow(name == "song.mp3" ? MakeMp3(name, 2, 48000, 2.0) : MakeWav(name, 2, 22050, 16, 2.0));
    Form->FormatRadio(c.Format).Click();
    Convert();
    ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    EXPECT_TRUE(Seen);
    EXPECT_EQ(UnnamedDuringRun, 1);
    const std::string output = c.Output;
    const TDecodedAudio out = output.ends_with(".wav")   ? ReadWavFile(Out(output))
                              : output.ends_with(".ogg") ? ReadOggFile(Out(output))
                                                         : DecodeMp3File(Out(output));
    // MP3 encoding adds its encoder's delay and padding.
    EXPECT_NEAR(static_cast<double>(out.Frames()) / out.SampleRate, 2.0, 0.12);
    // A 440 Hz tone crosses zero twice a period, 880 times a second. Samples played at double rate
    // would give 1760.
    EXPECT_NEAR(out.ZeroCrossingsPerSecond(), 880, 60);
    ExpectOnlyLeft({output});
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(EveryStagedRoute, StagedRouteTest,
                         ::testing::Values(TStagedCase{"Mp3ToWav", "song.mp3", "wav", "song.wav"},
                                           TStagedCase{"Mp3ToOgg", "song.mp3", "ogg", "song.ogg"},
                                           TStagedCase{"Mp3ToMp3", "song.mp3", "mp3", "song.mp3"},
                                           TStagedCase{"ResampledWavToMp3", "slow.wav", "mp3", "slow.mp3"}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(StagingJobTest, AbortedAndFailedRoutesLeaveNoStagingBehind) {
    Form->Mp3FormatRadio.Click();
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "failed");
        Form->RemoveAllRows();
        // Both passes share one form and one fixture; without the reset the second pass would
        // never interrupt its run.
        Seen = false;
        const std::string source = MakeWav("slow.wav", 2, 22050, 16, 3.0);
        AddRow(source);
        // Captures abort and source by reference. Both live until the end of the pass, and the
        // next pass replaces the function before it converts.
        Interrupt = [&] {
            if (abort)
                Form->JvXPButton1.Click();
            else
                fs::resize_file(source, fs::file_size(source) / 4);
        };
        Convert();
        EXPECT_TRUE(Seen);
        EXPECT_EQ(UnnamedDuringRun, 1);
        EXPECT_EQ(Row(0).State, abort ? TRowState::Aborted : TRowState::Failed) << Row(0).ErrorText;
        // The unfinished output has to be gone as well, not just the staging.
        ExpectOnlyLeft({});
    }
}

} // namespace
