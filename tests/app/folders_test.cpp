// Whole folders in the file list and their conversion: what a folder adds (nested folders, other files,
// links and their loops, names with spaces), the folder tree kept under the output folder, and the three
// answers to an output that exists, each run twice.
#include "job_fixture.h"

#include "app/folder_files.h"
#include "app/output_paths.h"
#include "app/settings_file.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FolderTest : public TJobTest {
protected:
    // A music folder: nested folders, a name with spaces, a text file, a file too short to keep, a link
    // that leads back to the top and one to a folder elsewhere.
    FolderTest() : Music(Dir.Path("music")) {
        fs::create_directories(Music + "/Artist One/Album/cd 2");
        fs::create_directories(Dir.Path("elsewhere"));
        MakeWav("music/Artist One/Album/track 1.wav", 1, 44100, 16, 0.6);
        MakeWav("music/Artist One/Album/cd 2/b.wav", 1, 44100, 16, 0.6);
        MakeWav("music/a.wav", 1, 44100, 16, 0.6);
        MakeWav("music/short.wav", 1, 44100, 16, 0.1);
        Dir.Write("music/Artist One/cover.txt", {'n', 'o'});
        MakeWav("elsewhere/e.wav", 1, 44100, 16, 0.6);
        fs::create_directory_symlink("../..", Music + "/Artist One/Album/loop");
        fs::create_directory_symlink(Dir.Path("elsewhere"), Music + "/link");
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const FileRow& row : Form->ListView1.Rows())
            paths.push_back(row.FullPath);
        return paths;
    }

    // No rows, an empty output folder.
    void StartOver() {
        Form->RemoveAllRows();
        fs::remove_all(OutFolder);
        fs::create_directory(OutFolder);
    }

    std::set<std::string> FilesIn(const std::string& Folder) const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Folder))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), Folder).string());
        return files;
    }

    const std::string Music;
};

TEST_F(FolderTest, AddsEverySupportedFileBelowInPathOrderOnceEach) {
    Form->AddFolder(Music + "/");
    EXPECT_THAT(Paths(),
                ElementsAre(Music + "/Artist One/Album/cd 2/b.wav", Music + "/Artist One/Album/track 1.wav",
                            Music + "/a.wav", Music + "/link/e.wav"));
    for (const FileRow& row : Form->ListView1.Rows())
        EXPECT_EQ(row.AddedFrom, Music) << row.FullPath;
    // Icons were made for the rows the add appended, the one dropped again as too short included.
    EXPECT_EQ(Form->ListView1.Images().size(), 5u);
    EXPECT_EQ(Form->ListView1.Row(3).ImageIndex, 3);

    // The same folder again adds nothing; its files added one by one get no folder.
    Form->WMDropFiles({Music});
    EXPECT_EQ(Form->ListView1.Count(), 4);
    StartOver();
    Form->WMDropFiles({Music + "/a.wav"});
    EXPECT_EQ(Row(0).AddedFrom, "");
}

TEST_F(FolderTest, OneAddGivesTheWidthsOfARefreshAfterEachRow) {
    // The files one drop each: the list's refresh after every row, as the file list always had it.
    TFakePlatformServices services;
    TForm1 oneByOne(services);
    for (const std::string& path : FilesBelow(Music))
        oneByOne.WMDropFiles({path});
    Form->WMDropFiles({Music});
    ASSERT_EQ(Form->ListView1.Count(), oneByOne.ListView1.Count());
    for (size_t c = 0; c < 6; ++c)
        EXPECT_EQ(Form->ListView1.Columns()[c].Width, oneByOne.ListView1.Columns()[c].Width) << c;
}

TEST_F(FolderTest, KeepFolderStructureRebuildsTheTreeUnderTheOutputFolder) {
    Form->AddFolder(Music);
    const std::string alone = MakeWav("alone.wav", 1, 44100, 16, 0.6);
    Form->WMDropFiles({alone});
    Form->CheckBox8.Click();
    Convert();
    for (const FileRow& row : Form->ListView1.Rows())
        EXPECT_EQ(row.State, TRowState::Done) << row.FullPath << ": " << row.ErrorText;
    EXPECT_EQ(FilesIn(OutFolder),
              (std::set<std::string>{"Artist One/Album/cd 2/b.wav", "Artist One/Album/track 1.wav", "a.wav",
                                     "link/e.wav", "alone.wav"}));
    EXPECT_EQ(ReadWavFile(Out("Artist One/Album/cd 2/b.wav")).SampleRate, 44100);
}

TEST_F(FolderTest, WithoutKeepFolderStructureEveryFileGoesToTheOutputFolder) {
    Form->AddFolder(Music);
    Convert();
    EXPECT_EQ(FilesIn(OutFolder), (std::set<std::string>{"b.wav", "track 1.wav", "a.wav", "e.wav"}));
}

TEST_F(FolderTest, AFolderThatCannotBeMadeFailsItsRowWithTheReason) {
    Form->AddFolder(Music);
    Dir.Write("out/Artist One", {'x'});
    Form->CheckBox8.Click();
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_THAT(Row(0).ErrorText, HasSubstr("Cannot create folder \"" + Out("Artist One/Album/cd 2") + "\""));
    EXPECT_EQ(Row(2).State, TRowState::Done); // a.wav, at the top
}

struct TExistingCase {
    int32_t Item;
    TRowState Second;
    std::string SecondReason;
    std::set<std::string> Files;
};

void PrintTo(const TExistingCase& Case, std::ostream* Out) {
    *Out << "item " << Case.Item;
}

class ExistingOutputTest : public FolderTest, public ::testing::WithParamInterface<TExistingCase> {};

TEST_P(ExistingOutputTest, TwoRunsInARow) {
    const TExistingCase& mode = GetParam();
    Form->ComboBox7.Select(mode.Item);
    Form->WMDropFiles({Music + "/a.wav"});
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    const std::vector<uint8_t> first = FileBytes(Out("a.wav"));
    Convert();
    EXPECT_EQ(Row(0).State, mode.Second);
    EXPECT_EQ(Row(0).ErrorText, mode.SecondReason);
    EXPECT_EQ(FilesIn(OutFolder), mode.Files);
    EXPECT_EQ(FileBytes(Out("a.wav")), first);
}

std::string ModeName(const ::testing::TestParamInfo<TExistingCase>& Info) {
    const char* const names[] = {"Replace", "Skip", "KeepBoth"};
    return names[Info.param.Item];
}

INSTANTIATE_TEST_SUITE_P(Modes, ExistingOutputTest,
                         ::testing::Values(TExistingCase{0, TRowState::Done, "", {"a.wav"}},
                                           TExistingCase{1, TRowState::Skipped, "Exists", {"a.wav"}},
                                           TExistingCase{2, TRowState::Done, "", {"a.wav", "a (2).wav"}}),
                         ModeName);

TEST_F(FolderTest, SkippedRowsShowSkipped) {
    Form->ComboBox7.Select(1);
    Form->WMDropFiles({Music + "/a.wav"});
    Dir.Write("out/a.wav", {'x'});
    Convert();
    EXPECT_EQ(Row(0).Status, "Skipped");
    EXPECT_EQ(FileBytes(Out("a.wav")), std::vector<uint8_t>{'x'});
}

// A file of the output's name written by another program while the row converts is not replaced: Skip
// skips; Keep both (which chose "long (2).wav" when the row started) keeps both, its own under the next free
// name.
TEST_F(FolderTest, ANameTakenDuringTheConversionIsNotReplaced) {
    const std::string source = MakeWav("long.wav", 2, 44100, 16, 3.0);
    for (const auto& [item, state, taken, files] : {std::tuple{1, TRowState::Skipped, "long.wav", 1u},
                                                    std::tuple{2, TRowState::Done, "long (2).wav", 3u}}) {
        StartOver();
        if (item == 2)
            Dir.Write("out/long.wav", {'y'});
        Form->ComboBox7.Select(item);
        Form->WMDropFiles({source});
        bool written = false;
        OnStatus = [&, taken = taken](int32_t, const std::string& Status) {
            if (!written && Status.find('%') != std::string::npos) {
                written = true;
                Dir.Write(std::string("out/") + taken, {'x'});
            }
        };
        Convert();
        OnStatus = nullptr;
        EXPECT_TRUE(written);
        EXPECT_EQ(Row(0).State, state) << Row(0).ErrorText;
        EXPECT_EQ(FilesIn(OutFolder).size(), files);
        EXPECT_EQ(FileBytes(Out(taken)), std::vector<uint8_t>{'x'});
        if (item == 2) {
            EXPECT_EQ(Row(0).ErrorText, "written as long (3).wav");
            EXPECT_GT(FileBytes(Out("long (3).wav")).size(), 44u);
        }
    }
}

// No answer lets an output replace a file that is the source of a row.
TEST_F(FolderTest, SourcesOfRowsStayInEveryMode) {
    const std::vector<uint8_t> source = FileBytes(Music + "/a.wav");
    Form->OutputFolderEdit.SetText(Music);
    for (const auto& [item, state, written] :
         {std::tuple{0, TRowState::Failed, "a.wav"}, std::tuple{1, TRowState::Skipped, "a.wav"},
          std::tuple{2, TRowState::Done, "a (2).wav"}}) {
        StartOver();
        Form->ComboBox7.Select(item);
        Form->WMDropFiles({Music + "/a.wav"});
        Convert();
        EXPECT_EQ(Row(0).State, state) << item << ": " << Row(0).ErrorText;
        EXPECT_EQ(FileBytes(Music + "/a.wav"), source) << item;
        EXPECT_TRUE(fs::exists(Music + "/" + written)) << item;
    }
}

TEST_F(FolderTest, TheChoicesAreKeptInTheSettingsFile) {
    Form->ProgramFolder = Dir.Path("");
    Form->CheckBox8.Click();
    Form->ComboBox7.Select(2);
    EXPECT_EQ(ReadTagValue(LoadFileText(Dir.Path("para.ini")), "keeptree"), "1");
    EXPECT_EQ(ReadTagValue(LoadFileText(Dir.Path("para.ini")), "ifexists"), "rename");
    TFakePlatformServices services;
    TForm1 next(services);
    next.ProgramFolder = Dir.Path("");
    next.FormCreate();
    EXPECT_TRUE(next.CheckBox8.Checked());
    EXPECT_EQ(next.ComboBox7.ItemIndex(), 2);
    EXPECT_EQ(next.ComboBox7.Text(), "Keep both");

    TForm1 fresh(services);
    EXPECT_FALSE(fresh.CheckBox8.Checked());
    EXPECT_EQ(fresh.ComboBox7.Text(), "Replace");
}

TEST_F(FolderTest, AddFolderAsksTheFolderBrowser) {
    Services.FolderAnswers = {Music + "/Artist One/Album/cd 2", std::nullopt};
    Form->JvXPBar1Items5.Click();
    Form->Addfolder1.Click(); // cancelled
    EXPECT_THAT(Paths(), ElementsAre(Music + "/Artist One/Album/cd 2/b.wav"));
}

} // namespace

namespace {

// One folder reached through a link is one folder: its second row is numbered.
TEST(ClaimOutputs, SameFileThroughALinkIsNumberedAndTakenNamesAreSkipped) {
    TScratchDir dir;
    fs::create_directory(dir.Path("out"));
    fs::create_directory_symlink(dir.Path("out"), dir.Path("via"));
    dir.Write("out/x (2).wav", {'x'});
    EXPECT_EQ(
        ClaimOutputs({dir.Path("out/x.wav"), dir.Path("via/x.wav"), dir.Path("out/y.wav")}, ".wav", false),
        (std::vector<std::string>{dir.Path("out/x.wav"), dir.Path("via/x (3).wav"), dir.Path("out/y.wav")}));
    // "Keep both" numbers a name something holds already, then the next row past it.
    dir.Write("out/y.wav", {'y'});
    EXPECT_EQ(ClaimOutputs({dir.Path("out/y.wav"), dir.Path("out/y.wav")}, ".wav", true),
              (std::vector<std::string>{dir.Path("out/y (2).wav"), dir.Path("out/y (3).wav")}));
}

// Another process that had this one's process id (another container) left its temporary files under the
// names this process would number its own with: none of them is written or removed.
TEST_F(FolderTest, TemporaryFilesOfOtherRunsStayUntouched) {
    std::vector<std::string> foreign;
    for (int n = 0; n < 400; ++n)
        foreign.push_back(
            Dir.Write("out/.a.wav." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part", {'f'}));
    Form->WMDropFiles({Music + "/a.wav"});
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    // A run that fails removes its own temporary file only.
    Form->WMDropFiles({Dir.Write("music/fake.mp3", std::vector<uint8_t>(5000, 0x55))});
    Dir.Write("out/.fake.wav." + std::to_string(::getpid()) + "-1.part", {'f'});
    foreign.push_back(Dir.Path("out/.fake.wav." + std::to_string(::getpid()) + "-1.part"));
    Convert();
    for (const std::string& path : foreign)
        ASSERT_EQ(FileBytes(path), std::vector<uint8_t>{'f'}) << path;
    EXPECT_EQ(FilesIn(OutFolder).size(), foreign.size() + 1);
}

} // namespace
