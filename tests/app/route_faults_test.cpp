// Faults a row's route guards against: an output that is the source of another row, outputs emptied or left
// half-written, failures shown as success, a source that changes while it is read, and one row's tag
// landing on the next.
#include "job_fixture.h"

#include "fileinfo/id3v1_tag.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class RouteFaultTest : public TJobTest {
protected:
    size_t FilesInOut() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(OutFolder), {}));
    }
};

TEST_F(RouteFaultTest, OutputThatIsTheSourceOfAnotherRowIsNeverReplaced) {
    // song.mp3 and song.wav in one folder, that folder as output, WAV target.
    Form->OutputFolderEdit.SetText(Dir.Path(""));
    const std::string mp3 = MakeMp3("song.mp3", 2, 44100, 0.2);
    const std::string wav = MakeWav("song.wav", 2, 44100, 16, 0.6);
    const std::vector<uint8_t> original = FileBytes(wav);
    AddRow(mp3);
    AddRow(wav);
    AddRow(MakeWav("other.wav", 2, 44100, 16, 0.05), "other-out");
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_EQ(Row(0).Status, "Failed");
    EXPECT_NE(Row(0).ErrorText.find("is the source of the row"), std::string::npos) << Row(0).ErrorText;
    EXPECT_EQ(Row(1).State, TRowState::Failed); // its own source
    EXPECT_EQ(FileBytes(wav), original);
    EXPECT_EQ(Row(2).State, TRowState::Done);
}

TEST_F(RouteFaultTest, FailedRunsLeaveTheEarlierFileAsItWasAndNoTemporaryFile) {
    const std::vector<uint8_t> earlier(300, 0x42);
    // An 8-bit source the IMA writer refuses, and an MP3 without a single frame.
    AddRow(MakeWav("eight.wav", 2, 44100, 8, 0.1));
    AddRow(Dir.Write("fake.mp3", std::vector<uint8_t>(5000, 0x55)));
    Dir.Write("out/eight.wav", earlier);
    Dir.Write("out/fake.wav", earlier);
    Form->ComboBox1.Select(2); // "DviAdPcm"
    Convert();
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i).State, TRowState::Failed) << Row(i).FullPath;
        EXPECT_EQ(Row(i).Status, "Failed");
        EXPECT_NE(Row(i).ErrorText, "");
    }
    EXPECT_EQ(FileBytes(Out("eight.wav")), earlier);
    EXPECT_EQ(FileBytes(Out("fake.wav")), earlier);
    EXPECT_EQ(FilesInOut(), 2u);
}

TEST_F(RouteFaultTest, RenameThatFailsFailsTheRow) {
    // The output folder goes while the row runs: the finished file cannot be saved.
    const std::string folder = Dir.Path("gone");
    fs::create_directory(folder);
    Form->OutputFolderEdit.SetText(folder);
    AddRow(MakeWav("song.wav", 2, 22050, 16, 0.5));
    OnStatus = [&](int32_t, const std::string& Status) {
        if (Status.back() == '%' && fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                fs::rename(entry.path(), Dir.Path("moved.part"));
            fs::remove(folder);
        }
    };
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_NE(Row(0).ErrorText.find("song.wav"), std::string::npos) << Row(0).ErrorText;
}

TEST_F(RouteFaultTest, SourceThatShrinksWhileItIsReadFailsTheRow) {
    for (TRadioButton TForm1::*target :
         {&TForm1::WavFormatRadio, &TForm1::Mp3FormatRadio, &TForm1::OggFormatRadio}) {
        (Form.get()->*target).Click();
        Form->RemoveAllRows();
        const std::string source = MakeWav("long.wav", 2, 44100, 16, 3.0);
        AddRow(source);
        bool cut = false;
        OnStatus = [&](int32_t, const std::string& Status) {
            if (!cut && Status.back() == '%') {
                fs::resize_file(source, fs::file_size(source) / 4);
                cut = true;
            }
        };
        Convert();
        EXPECT_EQ(Row(0).State, TRowState::Failed);
        EXPECT_EQ(Row(0).ErrorText, "the source changed while it was converted");
        EXPECT_EQ(FilesInOut(), 0u);
    }
}

TEST_F(RouteFaultTest, RemovingConvertedRowsKeepsARowWhoseSecondStageFailed) {
    Form->Mp3FormatRadio.Click();
    Form->RemoveConvertedCheckBox.SetChecked(true);
    AddRow(MakeWav("slow.wav", 2, 22050, 16, 0.05), "missing/slow");
    AddRow(MakeWav("fine.wav", 2, 44100, 16, 0.05));
    Convert();
    ASSERT_EQ(Form->ListView1.Count(), 1);
    EXPECT_EQ(Row(0).Name, "missing/slow");
    EXPECT_EQ(Row(0).Status, "Failed");
}

TEST_F(RouteFaultTest, EachRowsTagIsItsOwn) {
    Form->Mp3FormatRadio.Click();
    TID3v1Fields fields;
    fields.SongName = "Copied";
    fields.Artist = "Someone";
    AddRow(MakeMp3("tagged.mp3", 2, 44100, 0.1, fields));
    AddRow(MakeWav("plain.wav", 2, 44100, 16, 0.05));
    Tags->FilenameAsTitleCheckBox.SetChecked(true);
    Tags->CopyFromOriginalCheckBox.SetChecked(true);
    Convert();
    TID3v1Tag tag;
    ASSERT_TRUE(tag.ReadFileInfo(Out("plain.mp3")));
    EXPECT_EQ(tag.SongName(), "plain");
    EXPECT_EQ(tag.Artist(), ""); // not the copied tag of the row before

    // With the rules off, the next job's files carry the tag window's values only.
    Tags->FilenameAsTitleCheckBox.SetChecked(false);
    Tags->CopyFromOriginalCheckBox.SetChecked(false);
    Convert();
    for (const char* name : {"plain.mp3", "tagged.mp3"}) {
        TID3v1Tag again;
        again.ReadFileInfo(Out(name));
        EXPECT_EQ(again.SongName(), "") << name;
    }
}

} // namespace
