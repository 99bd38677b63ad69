// Start-up and the window's extras: the settings file's tagged values byte for byte, the output folder at
// start and from the folder browser, the window buttons' geometry, the background click, the links, the
// desktop entry and the advertisement page's choice.
#include "app/form1.h"
#include "app/settings_file.h"
#include "codecs/flac_out.h"
#include "codecs/opus_out.h"
#include "converters/rate_converter.h"
#include "platform/exceptions.h"
#include "support/fake_platform_services.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads the bytes unchanged, which the line-end checks need. A file that cannot be opened gives an
// empty string, so a test that must tell a missing file from an empty one also asks whether it
// exists.
std::string ReadBytes(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are written out before the
// code under test opens the file.
void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    file << Bytes;
}

// ---- the settings file's functions ----

TEST(SettingsFileTest, ReadTagValueTakesTheTextBetweenTheFirstOpeningAndTheFirstClosingTag) {
    // Without a complete element the answer is empty, the same as for an empty element. In the
    // seventh case the first closing tag stands before the first opening one, so nothing is found
    // although a whole element follows. Tag names are case-sensitive.
    const std::pair<std::string, std::string> cases[] = {
        {"<inidir>/music</inidir>", "/music"},
        {"x=1\r\n<inidir>/a b</inidir>\r\ny", "/a b"},
        {"<inidir>first</inidir><inidir>second</inidir>", "first"},
        {"<inidir></inidir>", ""},
        {"<inidir>/music", ""},
        {"/music</inidir>", ""},
        {"</inidir><inidir>/music</inidir>", ""},
        {"<INIDIR>/music</INIDIR>", ""},
        {"", ""},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadTagValue(text, "inidir"), value) << text;
}

TEST(SettingsFileTest, LoadFileTextEndsEveryLineWithCarriageReturnAndLineFeed) {
    TScratchDir folder;
    // A lone CR, a lone LF and the pair each end one line, and a last line without an end receives
    // one. An empty file stays empty. The zero byte needs the explicit lengths, since a plain
    // literal would stop at it.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r\n\r\n", "a\r\nb\r\n\r\n"},
        {"\n", "\r\n"},
        {std::string("a\0b", 3), std::string("a\0b\r\n", 5)},
    };
    for (const auto& [bytes, text] : cases) {
        WriteBytes(folder.Path("f.ini"), bytes);
        EXPECT_EQ(LoadFileText(folder.Path("f.ini")), text);
    }
    // The failure must arrive as an exception and not as an empty text, which would look just like
    // an empty file.
    try {
        LoadFileText(folder.Path("missing.ini"));
        FAIL() << "a missing file was read";
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(),
                  "Cannot open file \"" + folder.Path("missing.ini") + "\". No such file or directory");
    }
}

// Replacing and appending leave different endings: a replaced text keeps the CR LF that loading
// gave its last line, while an appended element ends the file with no line end after it.
TEST(SettingsFileTest, WriteTagValueReplacesOnlyTheElementOrAppendsIt) {
    TScratchDir folder;
    const std::string file = folder.Path("para.ini");
    struct Case {
        std::string Before;
        std::string After;
    };
    // In the second case only copies with the same content as the first element are replaced, so
    // "/other" stays. The last case has no closing tag: only the opening tag is exchanged for the
    // new element, and "/old" remains as text behind it.
    const Case cases[] = {
        // Everything else stays; the text comes back with CR LF line ends.
        {"[paths]\nkeep=1\n<inidir>/old</inidir>\nlast",
         "[paths]\r\nkeep=1\r\n<inidir>/new</inidir>\r\nlast\r\n"},
        {"a<inidir>/old</inidir>b<inidir>/other</inidir>",
         "a<inidir>/new</inidir>b<inidir>/other</inidir>\r\n"},
        // Every copy of the first element goes.
        {"<inidir>/old</inidir>\n<inidir>/old</inidir>",
         "<inidir>/new</inidir>\r\n<inidir>/new</inidir>\r\n"},
        {"x=1\n", "x=1\r\n<inidir>/new</inidir>"},
        {"", "<inidir>/new</inidir>"},
        // An element spread over lines is replaced whole.
        {"<inidir>/old\n</inidir>z", "<inidir>/new</inidir>z\r\n"},
        // An opening tag that is never closed becomes the element, so the new value reads back.
        {"<inidir>/old\nmore", "<inidir>/new</inidir>/old\r\nmore\r\n"},
    };
    // Reading the value back after the byte comparison shows that the writer and ReadTagValue
    // agree on where the element is, even for the unclosed tag.
    for (const Case& c : cases) {
        WriteBytes(file, c.Before);
        EXPECT_TRUE(WriteTagValue(file, "inidir", true, "/new")) << c.Before;
        EXPECT_EQ(ReadBytes(file), c.After) << c.Before;
        EXPECT_EQ(ReadTagValue(LoadFileText(file), "inidir"), "/new") << c.Before;
    }
}

// The third argument decides whether an absent element may be added. The value goes in as it
// stands, with no escaping of markup characters.
TEST(SettingsFileTest, WriteTagValueCreatesAMissingFileWithTheElementAloneAndStoresTheValueUnescaped) {
    TScratchDir folder;
    const std::string file = folder.Path("para.ini");
    EXPECT_TRUE(WriteTagValue(file, "inidir", true, "/a&b <c> \"d\""));
    EXPECT_EQ(ReadBytes(file), "<inidir>/a&b <c> \"d\"</inidir>");

    // Not to be created: false, and the file made empty on the way is left so.
    const std::string other = folder.Path("other.ini");
    EXPECT_FALSE(WriteTagValue(other, "inidir", false, "/x"));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(ReadBytes(other), "");
    // A refused write leaves the file's bytes alone. Had it been saved again, "k=v" would have
    // gained a CR LF.
    WriteBytes(other, "k=v");
    EXPECT_FALSE(WriteTagValue(other, "inidir", false, "/x"));
    EXPECT_EQ(ReadBytes(other), "k=v");
}

// Here the missing part is the folder, so the file cannot even be created. That raises
// EFCreateError, where reading a missing file raises EFOpenError.
TEST(SettingsFileTest, WriteTagValueRaisesTheFileSystemsError) {
    TScratchDir folder;
    const std::string file = folder.Path("missing-folder") + "/para.ini";
    try {
        WriteTagValue(file, "inidir", true, "/x");
        FAIL() << "a file was written into a missing folder";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file \"" + file + "\". No such file or directory");
    }
}

// ---- the desktop entry's text ----

TEST(DesktopEntryTest, TheCommandIsQuotedAndEscapedForTheEntryNotForAShell) {
    // Two layers of escaping apply. Quoting puts a backslash before a double quote, dollar sign,
    // backtick or backslash, and the entry's string rules then double each backslash. So a quote
    // gets two backslashes before it, and one backslash becomes four. A percent sign is doubled,
    // as a single one would start a field code.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/qpx/quillaphonetix", "Exec=\"/opt/qpx/quillaphonetix\""},
        {"/home/ann/My Programs/qpx", "Exec=\"/home/ann/My Programs/qpx\""},
        {"/x/a\"b", "Exec=\"/x/a\\\\\"b\""},
        {"/x/$HOME`id`", "Exec=\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {"/x/back\\slash", "Exec=\"/x/back\\\\\\\\slash\""},
        {"/x/100%/qpx", "Exec=\"/x/100%%/qpx\""},
        {"/x/new\nline;rm", "Exec=\"/x/new\\nline;rm\""},
    };
    // The line ends on both sides make the search match a whole line, so extra text before or
    // after the command would fail it.
    for (const auto& [program, line] : cases) {
        const std::string text = DesktopEntryText(program, "/opt/qpx", "quillaphonetix");
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << program << "\n" << text;
    }
    // Path has only the string layer: the backslash is doubled once, the tab is written as an
    // escape, and no quotes are added.
    EXPECT_NE(DesktopEntryText("/p", "/a\\b\tc", "i").find("\nPath=/a\\\\b\\tc\n"), std::string::npos);
    EXPECT_NE(DesktopEntryText("/p", "/a", "/b c/q.svg").find("\nIcon=/b c/q.svg\n"), std::string::npos);
}

// ---- the main window's start-up and extras ----

class ExtrasTest : public ::testing::Test {
protected:
    // The form's folder is set here, before a test calls FormCreate, because start-up looks for
    // the settings file there. The parent of a path inside the scratch folder gives that folder's
    // own name.
    ExtrasTest() {
        Form.ProgramFolder = std::filesystem::path(Folder.Path("x")).parent_path().string();
        Settings = Form.ProgramFolder + "/para.ini";
    }

    TScratchDir Folder;
    TFakePlatformServices Services;
    // Declared after Services because it is constructed with it; members are destroyed in reverse
    // order, so the services also outlive the form.
    TForm1 Form{Services};
    std::string Settings;
};

// Start-up with no file must be silent: no message is shown, and the file is not created just by
// looking for it.
TEST_F(ExtrasTest, WithoutSettingsFileTheFolderBoxShowsTheProgramsFolderWithATrailingSeparator) {
    EXPECT_FALSE(Form.AcceptsDroppedFiles);
    Form.FormCreate();
    EXPECT_TRUE(Form.AcceptsDroppedFiles);
    EXPECT_EQ(Form.OutputFolderEdit.Text(), Form.ProgramFolder + "/");
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_FALSE(std::filesystem::exists(Settings));
}

// A stored folder is shown exactly as written, with no separator added, unlike the program's
// folder. The stored site becomes the base to which the donation page's name is appended.
TEST_F(ExtrasTest, TheSettingsFilesElementsGiveTheFolderAndTheSite) {
    WriteBytes(Settings,
               "; my settings\n<site>https://mirror.example.net</site>\n<inidir>/srv/music out</inidir>\n");
    Form.FormCreate();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), "/srv/music out");
    EXPECT_EQ(Form.SiteAddress, "https://mirror.example.net");
    Form.Donate.Click();
    EXPECT_EQ(Services.OpenedAddresses, (std::vector<std::string>{"https://mirror.example.net/donate.html"}));
}

TEST_F(ExtrasTest, ASettingsFileWithoutTheElementFallsBackToTheProgramsFolder) {
    // Taken before FormCreate, so the later check compares against the built-in address without
    // repeating it here.
    const std::string site = Form.SiteAddress;
    WriteBytes(Settings, "<inidir></inidir>");
    Form.FormCreate();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), Form.ProgramFolder + "/");
    EXPECT_EQ(Form.SiteAddress, site);
    EXPECT_TRUE(Services.Messages.empty());
}

// A folder in the file's place can be found but not read as a file, whatever rights the test's
// user has. Start-up reports the error and still goes on to fill the box.
TEST_F(ExtrasTest, AnUnreadableSettingsFileIsReportedAndTheProgramsFolderUsed) {
    std::filesystem::create_directory(Settings);
    Form.FormCreate();
    EXPECT_EQ(Services.Messages,
              (std::vector<std::string>{"Cannot open file \"" + Settings + "\". Is a directory"}));
    EXPECT_EQ(Form.OutputFolderEdit.Text(), Form.ProgramFolder + "/");
}

// The queued answer is what the folder browser returns for the next click. The exact bytes show
// that an element added to a new file stands alone, without a line end.
TEST_F(ExtrasTest, ChoosingAFolderWithoutSettingsFileCreatesItWithTheOneElementAndNoLineEnd) {
    Form.FormCreate();
    Services.FolderAnswers.push_back("/home/ann/Music");
    Form.Button1.Click();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), "/home/ann/Music");
    EXPECT_EQ(ReadBytes(Settings), "<inidir>/home/ann/Music</inidir>");
    EXPECT_TRUE(Services.Messages.empty());
}

// The stored site must survive the folder's replacement. Its line gains a CR LF because the whole
// text is loaded, changed and saved.
TEST_F(ExtrasTest, ChoosingAFolderReplacesOnlyTheElementAndTheNextStartReadsIt) {
    WriteBytes(Settings, "first line\n<inidir>/old</inidir>\n<site>https://s.example</site>");
    Form.FormCreate();
    ASSERT_EQ(Form.OutputFolderEdit.Text(), "/old");
    Services.FolderAnswers.push_back("/new folder");
    Form.Button1.Click();
    EXPECT_EQ(ReadBytes(Settings),
              "first line\r\n<inidir>/new folder</inidir>\r\n<site>https://s.example</site>\r\n");

    // A second form over the same folder plays the next start: it shares nothing with the first
    // but the services and the settings file.
    TForm1 next(Services);
    next.ProgramFolder = Form.ProgramFolder;
    next.FormCreate();
    EXPECT_EQ(next.OutputFolderEdit.Text(), "/new folder");
}

// The FLAC and Opus pages' values are written when the window's user changes them and come back at the
// next start; a model that does not remember them (the command line's) leaves the file alone.
TEST_F(ExtrasTest, FlacAndOpusPagesAreKeptInTheSettingsFile) {
    WriteBytes(Settings, "<inidir>/old</inidir>");
    Form.FormCreate();
    // The form does not yet remember format settings, so even a user's choice must leave the file
    // untouched, down to its missing last line end.
    Form.FlacLevelBox.Select(2);
    EXPECT_EQ(ReadBytes(Settings), "<inidir>/old</inidir>");

    Form.RemembersFormatSettings = true;
    // Each action adds its element at the end, so the file lists them in the order of the actions.
    // Loading ends the previous last line with CR LF before the next element is added, which is
    // why only the final one has no line end.
    Form.FlacLevelBox.Select(8);
    Form.OpusBitrateTrackBar.Move(96);
    Form.OpusCbrRadio.Click();
    Form.OpusMonoRadio.Click();
    EXPECT_EQ(ReadBytes(Settings), "<inidir>/old</inidir>\r\n<flaclevel>8</flaclevel>\r\n"
                                   "<opusbitrate>96</opusbitrate>\r\n<opusmode>cbr</opusmode>\r\n"
                                   "<opuschannels>mono</opuschannels>");

    // The flag is a property of the form and not of the file, so it has to be set again, and
    // before FormCreate.
    TForm1 next(Services);
    next.ProgramFolder = Form.ProgramFolder;
    next.RemembersFormatSettings = true;
    next.FormCreate();
    EXPECT_EQ(next.FlacLevelBox.ItemIndex(), 8);
    // The codec object is checked besides the control: a restored page whose value never reached
    // the encoder would look right but convert with another setting.
    EXPECT_EQ(next.FLACOut1->CompressionLevel(), 8);
    EXPECT_EQ(next.OpusBitrateTrackBar.Position(), 96);
    EXPECT_EQ(next.OpusOut1->Bitrate(), 96);
    EXPECT_EQ(next.OpusBitrateLabel.Caption(), "96 kbit/s");
    EXPECT_TRUE(next.OpusCbrRadio.Checked());
    EXPECT_EQ(next.OpusOut1->BitrateMode(), obmCBR);
    EXPECT_TRUE(next.OpusMonoRadio.Checked());
    EXPECT_TRUE(Services.Messages.empty());
}

// The WAV page's added sizes and rates come back from the settings file, and the stored values of before
// keep their meaning.
TEST_F(ExtrasTest, WavPageChoicesAddedAtTheEndAreKept) {
    // These are stored as the sample size and the rate themselves, not as button positions, so
    // buttons added later do not change what an existing file means.
    WriteBytes(Settings, "<wavbits>16</wavbits><wavrate>22050</wavrate>");
    Form.RemembersFormatSettings = true;
    Form.FormCreate();
    EXPECT_TRUE(Form.RadioButton5.Checked());
    EXPECT_TRUE(Form.RadioButton11.Checked());
    EXPECT_EQ(Form.RateConverter1->OutSampleRate(), 22050);

    // Both clicks replace elements already in the file, so the next form must find 24 and 96000
    // rather than the values written at the top.
    Form.Bits24Radio.Click();
    Form.Rate96000Radio.Click();
    TForm1 next(Services);
    next.ProgramFolder = Form.ProgramFolder;
    next.RemembersFormatSettings = true;
    next.FormCreate();
    EXPECT_TRUE(next.Bits24Radio.Checked());
    EXPECT_TRUE(next.Rate96000Radio.Checked());
    EXPECT_EQ(next.RateConverter1->OutSampleRate(), 96000);

    // Going back to the source's rate has to be stored too. Otherwise the third start would find
    // the 96000 saved before and select that button again.
    next.KeepRateRadio.Click();
    TForm1 third(Services);
    third.ProgramFolder = Form.ProgramFolder;
    third.RemembersFormatSettings = true;
    third.FormCreate();
    EXPECT_TRUE(third.KeepRateRadio.Checked());
}

TEST_F(ExtrasTest, FlacAndOpusValuesTheirPagesDoNotOfferKeepTheDefaults) {
    WriteBytes(Settings, "<flaclevel>9</flaclevel><opusbitrate>5</opusbitrate><opusmode>abr</opusmode>"
                         "<opuschannels>5.1</opuschannels>");
    Form.FormCreate();
    // The codec object and the box are compared with the same level, so neither may move without
    // the other.
    EXPECT_EQ(Form.FLACOut1->CompressionLevel(), 5);
    EXPECT_EQ(Form.FlacLevelBox.ItemIndex(), 5);
    EXPECT_EQ(Form.OpusOut1->Bitrate(), 128);
    EXPECT_TRUE(Form.OpusVbrRadio.Checked());
    EXPECT_TRUE(Form.OpusKeepRadio.Checked());
}

// No folder answer is queued, which stands for cancelling. The bare LF in the text would have
// become CR LF in any rewrite, so equal bytes prove that nothing was saved.
TEST_F(ExtrasTest, CancellingTheFolderBrowserKeepsTheBoxAndTheFile) {
    const std::string before = "a\n<inidir>/old</inidir>";
    WriteBytes(Settings, before);
    Form.FormCreate();
    Form.Button1.Click();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), "/old");
    EXPECT_EQ(ReadBytes(Settings), before);
}

// The folder is moved to one that does not exist after the fixture has set it. The new choice
// stays in the box for this session although it could not be stored.
TEST_F(ExtrasTest, AnUnwritableSettingsFileShowsTheFileSystemsErrorAndTheBoxKeepsTheNewFolder) {
    Form.ProgramFolder = Folder.Path("gone");
    Form.FormCreate();
    Services.FolderAnswers.push_back("/media/out");
    Form.Button1.Click();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), "/media/out");
    // One message in total: start-up found no file and said nothing, so the text comes from the
    // attempt to save.
    EXPECT_EQ(Services.Messages, (std::vector<std::string>{"Cannot create file \"" + Folder.Path("gone") +
                                                           "/para.ini\". No such file or directory"}));
}

// The same button steps through three states, and the window's present geometry decides the next
// one. The values are left, top, width and height.
TEST_F(ExtrasTest, MaximizeGoesToTheCornerThenFillsTheScreenThenReturns) {
    Services.Window = {100, 100, 639, 529};
    const TRect expected[] = {{0, 0, 650, 560}, {0, 0, 1920, 1080}, {0, 0, 650, 560}};
    for (const TRect& rect : expected) {
        Form.JvBitBtn3.Click();
        EXPECT_EQ(Services.Window.Left, rect.Left);
        EXPECT_EQ(Services.Window.Top, rect.Top);
        EXPECT_EQ(Services.Window.Width, rect.Width);
        EXPECT_EQ(Services.Window.Height, rect.Height);
    }
    // A window in the corner whose width already is the screen's is not enlarged.
    Services.Window = {0, 0, 1920, 700};
    // The width alone marks the window as filling the screen: at 1920 by 700 the click shrinks it
    // to 650 by 560 instead of raising its height to 1080.
    Form.JvBitBtn3.Click();
    EXPECT_EQ(Services.Window.Width, 650);
    EXPECT_EQ(Services.Window.Height, 560);
}

// The form changes nothing itself here; it passes one request for each click to the platform
// services.
TEST_F(ExtrasTest, MinimizeAndCloseAskTheDesktop) {
    Form.JvBitBtn2.Click();
    Form.JvBitBtn4.Click();
    EXPECT_EQ(Services.Minimized, 1);
    EXPECT_EQ(Services.CloseRequests, 1);
}

TEST_F(ExtrasTest, TheBackgroundClickBringsALostWindowBack) {
    struct Case {
        int32_t Left, Top, Height;
        int32_t NewLeft, NewTop;
    };
    // A negative left edge goes to 0. At -200 the top of 100 is reset as well, while at -100 it
    // stays. The bottom edge counts too: 400 + 529 = 929 sends the top to 0, but 360 + 529 = 889
    // leaves the window where it is.
    const Case cases[] = {
        {-200, 100, 529, 0, 0},    {-100, 100, 529, 0, 100},  {50, 400, 529, 50, 0},
        {-200, 800, 529, 0, 0},    {100, 100, 529, 100, 100}, {-151, 678, 529, 0, 0},
        {300, 360, 529, 300, 360},
    };
    for (const Case& c : cases) {
        Services.Window = {c.Left, c.Top, 639, c.Height};
        Form.Image1.Click();
        EXPECT_EQ(Services.Window.Left, c.NewLeft) << c.Left << "," << c.Top;
        EXPECT_EQ(Services.Window.Top, c.NewTop) << c.Left << "," << c.Top;
        // Bringing the window back only moves it; its size has to stay as it was.
        EXPECT_EQ(Services.Window.Width, 639);
        EXPECT_EQ(Services.Window.Height, c.Height);
    }
}

TEST_F(ExtrasTest, LinksOpenTheirPagesOfTheSite) {
    Form.SiteAddress = "https://site.example";
    // Pointers to members let one loop click four different buttons of the same form. The first
    // and last addresses differ only in the final slash.
    const std::pair<TButton TForm1::*, std::string> links[] = {
        {&TForm1::JvXPButton2, "https://site.example"},
        {&TForm1::JvXPButton3, "https://site.example/quillaphonetix_help.html"},
        {&TForm1::Donate, "https://site.example/donate.html"},
        {&TForm1::JvLinkLabel1, "https://site.example/"},
    };
    for (const auto& [button, address] : links) {
        // Cleared for each link, so the comparison also fails if a click opens more than one page.
        Services.OpenedAddresses.clear();
        (Form.*button).Click();
        EXPECT_EQ(Services.OpenedAddresses, std::vector<std::string>{address});
    }
    EXPECT_TRUE(Services.Messages.empty());
    // Without a browser the address is shown, to be opened by hand.
    Services.OpenSucceeds = false;
    // The message has to contain the complete address, since it is then the user's only way to the
    // page.
    Form.Donate.Click();
    EXPECT_EQ(Services.Messages, std::vector<std::string>{"No web browser could be started. The page's "
                                                          "address is:\r\nhttps://site.example/donate.html"});
    EXPECT_NE(Form.JvLinkLabel1.Caption().find("<link>Quillaphonetix</link>"), std::string::npos);
    EXPECT_FALSE(Form.AboutText.Caption().empty());
}

// Runs against a scratch folder in place of the real desktop and compares the whole entry, so a
// changed, missing or reordered line fails.
TEST_F(ExtrasTest, InstallWritesADesktopEntryStartingTheProgramInItsFolder) {
    TScratchDir desktop;
    Services.Desktop = std::filesystem::path(desktop.Path("x")).parent_path().string();
    const std::string entry = Services.Desktop + "/Quillaphonetix.desktop";
    // The old content is longer than the new entry. If the file were overwritten without being cut
    // first, the tail of dots would remain and the comparison would fail.
    WriteBytes(entry,
               "an older entry that is longer than the new one will ever be ......................"
               "....................................................................................."
               "....................................................................................."
               ".....................................................................................");
    Form.JvXPBar1Items4.Click();

    // The command names the running executable, here the test program, while Path takes the form's
    // ProgramFolder. The two therefore differ in this test. The expected text inserts both
    // unescaped, which holds as long as the paths have no characters that need escaping.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(ReadBytes(entry), "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Version=1.0\n"
                                "Name=Quillaphonetix\n"
                                "Comment=Converter for audio files\n"
                                "Exec=\"" +
                                    program +
                                    "\"\n"
                                    "Path=" +
                                    Form.ProgramFolder +
                                    "\n"
                                    "Icon=quillaphonetix\n"
                                    "Terminal=false\n"
                                    "Categories=AudioVideo;Audio;\n");
    // The entry is marked executable for its owner, as desktops may refuse to start one that is
    // not.
    EXPECT_NE(std::filesystem::status(entry).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    EXPECT_EQ(Services.Messages,
              (std::vector<std::string>{"A shortcut of the software has been added to  \r\n "
                                        "your  desktop using the current software location"}));
}

// With the picture beside the program the icon is given by its full path; without it, as in the
// test before, the bare name is left for the desktop to look up in its icon theme.
TEST_F(ExtrasTest, InstallCreatesAMissingDesktopFolderAndNamesTheIconBesideTheProgram) {
    // Several levels are missing at once, so creating only the last folder would not be enough.
    Services.Desktop = Folder.Path("home/ann/Desktop");
    WriteBytes(Form.ProgramFolder + "/quillaphonetix.svg", "<svg/>");
    Form.JvXPBar1Items4.Click();
    const std::string entry = ReadBytes(Services.Desktop + "/Quillaphonetix.desktop");
    EXPECT_NE(entry.find("\nIcon=" + Form.ProgramFolder + "/quillaphonetix.svg\n"), std::string::npos)
        << entry;
    ASSERT_EQ(Services.Messages.size(), 1u);
    // A reverse search limited to position 0 is a test for "starts with".
    EXPECT_EQ(Services.Messages[0].rfind("A shortcut of the software has been added", 0), 0u);
}

// An ordinary file stands where the parent folder should be, so the desktop folder cannot be made
// whatever rights the user has.
TEST_F(ExtrasTest, InstallOnAnUnwritableDesktopShowsTheFileSystemsErrorOnly) {
    WriteBytes(Folder.Path("a file"), "x");
    Services.Desktop = Folder.Path("a file") + "/Desktop";
    Form.JvXPBar1Items4.Click();
    // Exactly one message: the notice of success must not follow the error.
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].rfind(
                  "Cannot create file \"" + Services.Desktop + "/Quillaphonetix.desktop\". ", 0),
              0u)
        << Services.Messages[0];
    Services.Messages.clear();
    // An empty desktop folder is the second way to fail, and it too must end in one error message
    // rather than in an entry somewhere else.
    Services.Desktop.clear();
    Form.JvXPBar1Items4.Click();
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_NE(Services.Messages[0].find("No such file or directory"), std::string::npos);
}

TEST_F(ExtrasTest, WithoutNetworkAddressTheAdvertisementPageShowsTheLocalPage) {
    WriteBytes(Form.ProgramFolder + "/b.htm", "<p>Offline</p>\n<p>news</p>");
    // Replaces the real lookup, so the result does not depend on the machine's network. The lookup
    // succeeds but yields the loopback address, which counts as having no network.
    Form.LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "box";
        Address = "127.0.0.1";
        return true;
    };
    Form.TabSheet6.Show();
    EXPECT_TRUE(Form.AdvertisementText.Visible());
    EXPECT_FALSE(Form.AdvertisementLink.Visible());
    // The page is shown as plain text with its markup left in, and its line ends are turned into
    // CR LF as for the settings file.
    EXPECT_EQ(Form.AdvertisementText.Caption(), "<p>Offline</p>\r\n<p>news</p>\r\n");
    EXPECT_TRUE(Services.OpenedAddresses.empty());

    // Without its local page the page is plainly empty.
    std::filesystem::remove(Form.ProgramFolder + "/b.htm");
    // Showing the page again reads the file again. Its absence must clear the earlier text, and
    // without an error message.
    Form.TabSheet6.Show();
    EXPECT_EQ(Form.AdvertisementText.Caption(), "");
    EXPECT_TRUE(Form.AdvertisementText.Visible());
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(ExtrasTest, WithANetworkAddressTheAdvertisementPageLinksToTheSitesPage) {
    Form.SiteAddress = "https://site.example";
    // Any successful answer other than loopback would do here; this one lies in a range reserved
    // for documentation.
    Form.LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "box";
        Address = "192.0.2.7";
        return true;
    };
    Form.TabSheet6.Show();
    EXPECT_TRUE(Form.AdvertisementLink.Visible());
    EXPECT_FALSE(Form.AdvertisementText.Visible());
    // Showing the page must not start a browser by itself. The address is opened only when the
    // user clicks the link.
    EXPECT_TRUE(Services.OpenedAddresses.empty());
    Form.AdvertisementLink.Click();
    EXPECT_EQ(Services.OpenedAddresses, std::vector<std::string>{"https://site.example/pub3.php"});
}

// The page is first filled by a lookup that works, so there is something the failed one could
// wrongly replace.
TEST_F(ExtrasTest, AFailedAddressLookupShowsNothingNew) {
    Form.LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "box";
        Address = "127.0.0.1";
        return true;
    };
    WriteBytes(Form.ProgramFolder + "/b.htm", "local");
    Form.TabSheet6.Show();
    Form.LocalAddressLookup = [](std::string&, std::string&) { return false; };
    // Changed between the two shows, so that reading the file again would be noticed: the caption
    // must still be the first text.
    WriteBytes(Form.ProgramFolder + "/b.htm", "changed");
    Form.TabSheet6.Show();
    EXPECT_EQ(Form.AdvertisementText.Caption(), "local\r\n");
    EXPECT_TRUE(Form.AdvertisementText.Visible());
    EXPECT_FALSE(Form.AdvertisementLink.Visible());
}

// Installed under PREFIX/bin with its data in PREFIX/share/quillaphonetix, the program writes nothing beside
// itself: the settings go to the user's configuration folder, the output to the home folder, and the local
// advertisement page comes from the data folder.
class InstalledProgramTest : public ::testing::Test {
protected:
    // Builds the installed layout in a scratch folder and points the environment into it. The form
    // is already constructed when this body runs, so the tests rely on the environment being read
    // later, at start-up or when the settings file's name is asked for.
    InstalledProgramTest() {
        std::filesystem::create_directories(Folder.Path("usr/bin"));
        std::filesystem::create_directories(Folder.Path("usr/share/quillaphonetix"));
        Form.ProgramFolder = Folder.Path("usr/bin");
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied at once, because the pointer from getenv may become invalid when
            // the variable is changed below. An empty optional records a variable that was not
            // set, which is different from one set to an empty text.
            Saved.emplace_back(name, value == nullptr ? std::optional<std::string>() : std::string(value));
        }
        setenv("HOME", Folder.Path("home").c_str(), 1);
        // Removed so that the fallback below the home folder is used, whatever the user running
        // the tests has set.
        unsetenv("XDG_CONFIG_HOME");
    }
    // The environment belongs to the whole process, so tests that run later would otherwise see
    // the scratch folders. A variable that was unset before is removed again instead of being set
    // to an empty text.
    ~InstalledProgramTest() override {
        for (const auto& [name, value] : Saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    TScratchDir Folder;
    TFakePlatformServices Services;
    TForm1 Form{Services};
    // Holds what the destructor needs to restore; it must be filled before the constructor changes
    // either variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(InstalledProgramTest, SettingsGoToTheUsersConfigurationFolderAndOutputToTheHomeFolder) {
    Form.FormCreate();
    EXPECT_EQ(Form.OutputFolderEdit.Text(), Folder.Path("home") + "/");
    EXPECT_EQ(Form.SettingsFileName(), Folder.Path("home") + "/.config/quillaphonetix/para.ini");
    // The configuration folders do not exist yet, since the fixture only names the home folder.
    // Saving has to create them on the way, and without a message.
    Services.FolderAnswers.push_back("/srv/out");
    Form.Button1.Click();
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_EQ(ReadBytes(Form.SettingsFileName()), "<inidir>/srv/out</inidir>");
    EXPECT_FALSE(std::filesystem::exists(Folder.Path("usr/bin/para.ini")));

    // The same form gives the new path at once, so the name is worked out on each call and not
    // kept from start-up.
    setenv("XDG_CONFIG_HOME", Folder.Path("config").c_str(), 1);
    EXPECT_EQ(Form.SettingsFileName(), Folder.Path("config") + "/quillaphonetix/para.ini");
    // The folder chosen above was stored under the old location. With the variable now set, this
    // start finds no settings there and falls back to the home folder instead of showing
    // "/srv/out".
    TForm1 next(Services);
    next.ProgramFolder = Form.ProgramFolder;
    next.FormCreate();
    EXPECT_EQ(next.OutputFolderEdit.Text(), Folder.Path("home") + "/");
}

// The page exists only in the data folder and not beside the program, so the text can have come
// from nowhere else.
TEST_F(InstalledProgramTest, TheLocalAdvertisementPageComesFromTheDataFolder) {
    WriteBytes(Folder.Path("usr/share/quillaphonetix/b.htm"), "<p>installed</p>");
    Form.LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "box";
        Address = "127.0.0.1";
        return true;
    };
    Form.TabSheet6.Show();
    EXPECT_EQ(Form.AdvertisementText.Caption(), "<p>installed</p>\r\n");
}

} // namespace
