// Faults a row's route guards against: an output that is the source of another row, outputs emptied or left
// half-written, failures shown as success, a source that changes while it is read, and one row's tag
// landing on the next.
#include "job_fixture.h"

#include "fileinfo/id3v1_tag.h"

#include <filesystem>

#include <unistd.h>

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
    // The first row claimed its name: the second, its own source's, writes beside it.
    EXPECT_EQ(Row(1).State, TRowState::Done) << Row(1).ErrorText;
    EXPECT_EQ(Row(1).ErrorText, "written as song (2).wav");
    EXPECT_EQ(FileBytes(wav), original);
    EXPECT_EQ(Row(2).State, TRowState::Done);
}

TEST_F(RouteFaultTest, FailedRunsLeaveTheEarlierFileAsItWasAndNoTemporaryFile) {
    const std::vector<uint8_t> earlier(300, 0x42);
    // Three channels, which the IMA writer refuses, and an MP3 without a single frame.
    AddRow(MakeWav("three.wav", 3, 44100, 16, 0.1));
    AddRow(Dir.Write("fake.mp3", std::vector<uint8_t>(5000, 0x55)));
    Dir.Write("out/three.wav", earlier);
    Dir.Write("out/fake.wav", earlier);
    Form->ComboBox1.Select(2); // "DviAdPcm"
    Convert();
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i).State, TRowState::Failed) << Row(i).FullPath;
        EXPECT_EQ(Row(i).Status, "Failed");
        EXPECT_NE(Row(i).ErrorText, "");
    }
    EXPECT_EQ(FileBytes(Out("three.wav")), earlier);
    EXPECT_EQ(FileBytes(Out("fake.wav")), earlier);
    EXPECT_EQ(FilesInOut(), 2u);
}

TEST_F(RouteFaultTest, ReadOnlyFileOfTheOutputNameIsNotReplaced) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file";
    AddRow(MakeWav("song.wav", 2, 44100, 16, 0.05));
    const std::string earlier = Dir.Write("out/song.wav", std::vector<uint8_t>(10, 1));
    fs::permissions(earlier, fs::perms::owner_read);
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_NE(Row(0).ErrorText.find("Permission denied"), std::string::npos) << Row(0).ErrorText;
    EXPECT_EQ(FileBytes(earlier), std::vector<uint8_t>(10, 1));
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
    for (const char* target : {"wav", "mp3", "ogg", "flac", "opus"}) {
        Form->FormatRadio(target).Click();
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
    AddRow(MakeWav("slow.wav", 2, 22050, 16, 0.05));
    BlockOutput("slow.mp3");
    AddRow(MakeWav("fine.wav", 2, 44100, 16, 0.05));
    Convert();
    ASSERT_EQ(Form->ListView1.Count(), 1);
    EXPECT_EQ(Row(0).Name, "slow");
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

// "Copy from original" takes the row's own source's tag: an MP3's ID3v1 tag, an Ogg Vorbis file's comments,
// a WAV file's INFO texts; a source without one leaves the tag window's values.
TEST_F(RouteFaultTest, CopyFromOriginalTakesEachSourcesOwnTag) {
    Form->Mp3FormatRadio.Click();
    Tags->ArtistEdit.SetText("Window artist");
    Form->CheckBox7.Click(); // "Use tags"
    Tags->CopyFromOriginalCheckBox.SetChecked(true);
    TID3v1Fields fields;
    fields.SongName = "Mp3 title";
    fields.Artist = "Mp3 artist";
    fields.Track = 3;
    AddRow(MakeMp3("a.mp3", 2, 44100, 0.1, fields));
    AddRow(MakeOgg("b.ogg", 2, 44100, 0.1,
                   {"title=Ogg title", "ARTIST=Ogg artist", "ALBUM=Ogg album", "DATE=2001", "TRACKNUMBER=9",
                    "COMMENT=Ogg comment", "GENRE=Jazz"}));
    AddRow(MakeWav("c.wav", 2, 44100, 16, 0.1,
                   {{"INAM", "Wav title"},
                    {"IART", "Wav artist"},
                    {"IPRD", "Wav album"},
                    {"ICRD", "1999"},
                    {"ICMT", "Wav comment"},
                    {"IGNR", "Blues"},
                    {"ITRK", "4"}}));
    AddRow(MakeWav("d.wav", 2, 44100, 16, 0.1));
    Convert();
    struct TCase {
        const char* File;
        const char *Title, *Artist, *Album, *Year, *Comment, *Genre;
        int Track;
    };
    for (const TCase& c :
         {TCase{"a.mp3", "Mp3 title", "Mp3 artist", "", "", "", "Rock", 3},
          TCase{"b.mp3", "Ogg title", "Ogg artist", "Ogg album", "2001", "Ogg comment", "Jazz", 9},
          TCase{"c.mp3", "Wav title", "Wav artist", "Wav album", "1999", "Wav comment", "Blues", 4},
          TCase{"d.mp3", "", "Window artist", "", "", "", "", 0}}) {
        SCOPED_TRACE(c.File);
        TID3v1Tag tag;
        ASSERT_TRUE(tag.ReadFileInfo(Out(c.File)));
        EXPECT_EQ(tag.SongName(), c.Title);
        EXPECT_EQ(tag.Artist(), c.Artist);
        EXPECT_EQ(tag.Album(), c.Album);
        EXPECT_EQ(tag.Year(), c.Year);
        EXPECT_EQ(tag.Comment(), c.Comment);
        EXPECT_EQ(tag.Genre(), c.Genre);
        EXPECT_EQ(tag.AlbumTrack(), c.Track);
    }
}

// ID3v1 holds Latin-1: text is converted both ways, so a copy of a copy stays the same, characters outside
// Latin-1 take their closest form, and a long field is cut at 30 characters.
TEST_F(RouteFaultTest, TagTextIsLatin1InTheFileAndUtf8InTheProgram) {
    Form->Mp3FormatRadio.Click();
    TID3v1Fields fields;
    fields.SongName = "Café Müller"; // given to the encoder as the program's text
    AddRow(MakeMp3("first.mp3", 2, 44100, 0.1, fields));
    Tags->CopyFromOriginalCheckBox.SetChecked(true);
    Convert();
    TID3v1Tag tag;
    ASSERT_TRUE(tag.ReadFileInfo(Out("first.mp3")));
    EXPECT_EQ(tag.SongName(), "Café Müller");
    // And once more from the copy.
    Form->RemoveAllRows();
    fs::rename(Out("first.mp3"), Dir.Path("second.mp3"));
    AddRow(Dir.Path("second.mp3"));
    Convert();
    ASSERT_TRUE(tag.ReadFileInfo(Out("second.mp3")));
    EXPECT_EQ(tag.SongName(), "Café Müller");
    const std::vector<uint8_t> bytes = FileBytes(Out("second.mp3"));
    const std::string stored(bytes.end() - 125, bytes.end() - 95);
    EXPECT_EQ(stored.substr(0, 11), "Caf\xE9 M\xFCller");

    Tags->CopyFromOriginalCheckBox.SetChecked(false);
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "é";
    Tags->TitleEdit.SetText(accents);
    Tags->ArtistEdit.SetText("Łódź “Œuvre” – Dvořák…");
    Form->CheckBox7.Click(); // "Use tags"
    Convert();
    ASSERT_TRUE(tag.ReadFileInfo(Out("second.mp3")));
    EXPECT_EQ(tag.SongName(), accents.substr(0, 60)); // 30 characters of two UTF-8 bytes
    EXPECT_EQ(tag.Artist(), "Lódz \"OEuvre\" - Dvorák...");
}

} // namespace
