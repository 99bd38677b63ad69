// The main window's file list: which files are accepted, the columns of a new row for WAV, Ogg Vorbis and
// MP3 files, removing, moving, sorting, the pop-up menu, icons, column widths, and edits during a job.
#include "app/form1.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "support/fake_platform_services.h"
#include "support/mp3_fixture.h"
#include "support/ogg_image.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/wav_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Compared whole with the filter the form hands to the file dialog, so each label, pattern and
// separator counts, down to order and spelling. A format added to the form's filter has to be
// added here as well.
const std::string DialogFilter =
    "All suported formats|*.mp3;*.ogg;*.wav;*.flac;*.opus;*.m4a;*.mp4;*.aac;*.alac;*.aif;*.aiff;*.aifc;*.wv;"
    "*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts|Mp3|*.mp3|Ogg|*.ogg|"
    "Wav|*.wav|Flac|*.flac|Opus|*.opus|M4a|*.m4a;*.mp4;*.aac;*.alac|Aiff|*.aif;*.aiff;*.aifc|"
    "Other formats|*.wv;*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts";

// What a ".wav" file of a few bytes of text is refused for.
const std::string NoWavHeader = "no RIFF WAVE header in its first 8192 bytes";

// Each test gets a window, a fake platform and a scratch folder of its own. Rows come in two ways:
// through the form's own adding, with real files in Dir, or through PutRows, which writes the
// texts straight into the list and passes by every check that adding makes.
class FileListTest : public ::testing::Test {
protected:
    // Declared before Form on purpose: members are constructed in this order and destroyed in
    // reverse, so the services exist before the window takes them and outlive it.
    TFakePlatformServices Services;
    TForm1 Form{Services};
    TScratchDir Dir;

    // A PCM WAV file of Seconds of 1000 Hz mono 8-bit silence.
    std::string TimedWav(const std::string& Name, double Seconds) const {
        // At 1000 frames a second with one byte each, the length is exact to the millisecond:
        // 0.499 s gives 499 frames, just under the half second a row needs. lround keeps a product
        // that falls slightly below a whole number from losing a frame. The fill value 128 is the
        // middle of unsigned 8-bit PCM, hence silence.
        const auto frames = static_cast<size_t>(std::lround(Seconds * 1000));
        return Dir.Write(
            Name, TWavImage().Format(PcmFormat(1, 1000, 8)).Data(std::vector<uint8_t>(frames, 128)).Bytes());
    }

    // An Ogg Vorbis file of three pages: identification header, Filler bytes of packet data, and a last
    // page whose granule position gives the length.
    std::string OggFile(const std::string& Name, uint8_t Channels, uint32_t Rate, int32_t Nominal,
                        int64_t Granule, size_t Filler) const {
        // The three pages carry the same 7 and count 0, 1, 2, so that they read as successive
        // pages of one stream. Only the identification packet is real Vorbis; the other packets
        // are filler. The file can therefore supply a row's columns but not audio to decode.
        std::vector<uint8_t> bytes =
            OggPage(ogFirstPage, 0, 7, 0, {VorbisIdentificationPacket(Channels, Rate, Nominal)});
        const std::vector<uint8_t> middle = OggPage(0, 0, 7, 1, {std::vector<uint8_t>(Filler, 0x55)});
        // The length comes from this page alone: Granule divided by Rate. With 44100 * 65 at 44100
        // Hz the row reads 1'05, whatever Filler is; Filler only changes the size column.
        const std::vector<uint8_t> last =
            OggPage(ogLastPage, Granule, 7, 2, {std::vector<uint8_t>(40, 0x33)});
        bytes.insert(bytes.end(), middle.begin(), middle.end());
        bytes.insert(bytes.end(), last.begin(), last.end());
        return Dir.Write(Name, bytes);
    }

    // An MP3 file made by the program's own encoder from ten seconds of a test pattern (long enough for the
    // average bit rate of its Info header to round to the nominal one).
    std::string Mp3File(const std::string& Name, int32_t Channels, int32_t Rate, TMP3BitRate BitRate,
                        TMP3SampleRate OutRate) const {
        std::string path = Dir.Path(Name);
        // The source's length is in bytes of 16-bit samples: 44100 Hz * 2 channels * 2 bytes * 10
        // s = 1764000. Channels and rate are set on the source afterwards and must agree with this
        // product, or the file would not last ten seconds.
        TPatternSource source(nullptr, Rate * Channels * 2 * 10, 16384);
        source.ChannelCount = Channels;
        source.Rate = Rate;
        TMP3Out encoder(nullptr);
        encoder.SetBitRate(BitRate);
        encoder.SetSampleRate(OutRate);
        encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::STEREO);
        EncodeMp3(encoder, source, path);
        return path;
    }

    // Seconds of the test pattern encoded by Encoder into Name.
    std::string EncodedFile(TAudioFileOut& Encoder, const std::string& Name, int32_t Channels, int32_t Rate,
                            int32_t Seconds) const {
        std::string path = Dir.Path(Name);
        TPatternSource source(nullptr, Rate * Channels * 2 * Seconds, 16384);
        source.ChannelCount = Channels;
        source.Rate = Rate;
        // The caller keeps the encoder and may pass it in again, as the Opus test does. The source
        // and the flag are locals of one call, so every call has to set the input, the name and
        // OnDone anew before it starts the output.
        Encoder.SetInput(&source);
        Encoder.SetFileName(path);
        // Atomic, because the callback may set it on another thread than the one polling it below.
        std::atomic<bool> done{false};
        Encoder.OnDone = [&](TComponent*) { done = true; };
        Encoder.StartOutput();
        // Waiting for the callback alone is not enough: the encoder must also be idle before the
        // source and the flag it refers to go out of scope. On a timeout the check fails but the
        // path is still returned, so the caller's later checks may fail too.
        EXPECT_TRUE(WaitUntil([&] { return done && Encoder.OutputStatus() == osIdle; })) << Name;
        return path;
    }

    // An empty field still gets its separators, so a new row, whose status is empty, reads "pcm |
    // | 0'02 | ...".
    static std::string ColumnTexts(const FileRow& Row) {
        return Row.Name + " | " + Row.Status + " | " + Row.LengthText + " | " + Row.SizeText + " | " +
               Row.FormatText;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const FileRow& row : Form.ListView1.Rows())
            names.push_back(row.Name);
        return names;
    }

    std::vector<int32_t> Widths() const {
        std::vector<int32_t> widths;
        for (const TListColumn& column : Form.ListView1.Columns())
            widths.push_back(column.Width);
        return widths;
    }

    // Rows as an add would leave them, without files behind them: the list operations read the texts only.
    void PutRows(const std::vector<std::string>& RowNames) {
        // Rows are appended, so a test that calls this in a loop clears the list first.
        for (const std::string& name : RowNames) {
            FileRow row;
            row.Name = name;
            // Any length but "0'00" would do: a row with that text counts as empty and is removed
            // by the next add, even a cancelled one.
            row.LengthText = "0'01";
            row.SizeText = "1 kb";
            row.FormatText = "Wav Windows PCM 44100Hz Stereo";
            row.FullPath = "/music/" + name + ".wav";
            Form.ListView1.Rows().push_back(row);
        }
        // Rows pushed directly have no image yet. This builds the image list and the row indexes
        // that ExpectIconsFollowTheirFiles relies on.
        Form.RefreshRowIcons();
    }

    // Sets the flag of every row, so an earlier selection is cleared, and an empty argument
    // selects nothing. Indexes beyond the list are ignored.
    void Select(const std::vector<int32_t>& Rows) {
        for (int32_t i = 0; i < Form.ListView1.Count(); ++i)
            Form.ListView1.Row(i).Selected = std::find(Rows.begin(), Rows.end(), i) != Rows.end();
    }

    std::vector<int32_t> Selected() const {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < Form.ListView1.Count(); ++i)
            if (Form.ListView1.Rows()[static_cast<size_t>(i)].Selected)
                rows.push_back(i);
        return rows;
    }

    // Every row shows its own file's icon, at the image list's position of the row's image index.
    void ExpectIconsFollowTheirFiles() {
        TListView& list = Form.ListView1;
        for (const FileRow& row : list.Rows()) {
            // The range is asserted before the index is used as a subscript. A failed ASSERT
            // leaves only this helper, not the test that called it, so the test goes on to its
            // next step.
            ASSERT_GE(row.ImageIndex, 0);
            ASSERT_LT(row.ImageIndex, static_cast<int32_t>(list.Images().size()));
            EXPECT_EQ(list.Images()[static_cast<size_t>(row.ImageIndex)], "icon:" + row.FullPath) << row.Name;
        }
    }
};

// ---- accepting files ----

TEST_F(FileListTest, ExtensionsOfTheFileNameAreSupportedInAnyLetterCase) {
    // The extension is what follows the last dot of the file name, and the edge cases pin that
    // down. "/m/.wav" counts although std::filesystem::path gives such a name no extension; the
    // dot of the folder in "/m.wav/readme" does not count; a trailing space makes another
    // extension; "a.tar.ogg" goes by its last part.
    const std::vector<std::pair<std::string, bool>> cases{
        {"/m/a.wav", true},       {"/m/a.mp3", true},      {"/m/a.ogg", true},
        {"a.wav", true},          {"/m/a.tar.ogg", true},  {"/m/.wav", true},
        {"/m/A.MP3", true},       {"/m/a.Wav", true},      {"/m/b.FLAC", true},
        {"/m/c.m4a", true},       {"/m/C.AIFF", true},     {"/m/d.Wv", true},
        {"/m/a.oga", false},      {"/m/a.m4", false},      {"/m/a.aiffx", false},
        {"/m/a.wave", false},     {"/m/a.wav.txt", false}, {"/m/wav", false},
        {"/m.wav/readme", false}, {"/m/a.wav ", false},    {"", false},
    };
    // With nothing listed, AcceptFile has to agree with the plain extension test, and it answers
    // for names that have no file behind them. Its other ground for refusing, a path already in
    // the list, is covered by the next test.
    for (const auto& [path, supported] : cases) {
        EXPECT_EQ(TForm1::HasSupportedExtension(path), supported) << path;
        EXPECT_EQ(Form.AcceptFile(path), supported) << path;
    }
}

TEST_F(FileListTest, TheSamePathTextIsAddedOnceAndAnotherSpellingAgain) {
    const std::string path = TimedWav("song.wav", 3);
    // The first drop repeats the path within one batch, the second repeats a path that already has
    // a row. The two are separate ways for a duplicate to get in.
    Form.WMDropFiles({path, path});
    Form.WMDropFiles({path});
    ASSERT_EQ(Form.ListView1.Count(), 1);
    EXPECT_FALSE(Form.AcceptFile(path));

    // Paths are compared as text and not resolved, so a "./" in the middle makes a new entry for
    // the same file. The assertion makes sure that Dir.Path has kept the "./", without which there
    // would be nothing to test.
    const std::string spelledOtherwise = Dir.Path("./song.wav");
    ASSERT_NE(spelledOtherwise, path);
    Form.WMDropFiles({spelledOtherwise});
    EXPECT_THAT(Names(), ElementsAre("song", "song"));
}

TEST_F(FileListTest, DialogAddsTheChosenFilesInOrderAndDropsUnusableOnes) {
    const std::string second = TimedWav("second.wav", 2);
    const std::string first = TimedWav("first.wav", 4);
    const std::string text = Dir.Write("notes.wav", {'h', 'e', 'l', 'l', 'o'});
    const std::string shortOne = TimedWav("short.wav", 0.3);
    const std::string upper = TimedWav("LOUD.WAV", 3);
    // The usable files are mixed with the others and are not in alphabetical order, so the rows
    // second, LOUD, first can only come from keeping the dialog's order. The final repeat of
    // second must be reported while its first row stays.
    Services.FileDialogAnswers.push_back({second, text, upper, shortOne, first, second});
    Form.JvXPBar1Items0.Click();

    EXPECT_THAT(Services.Filters, ElementsAre(DialogFilter));
    EXPECT_THAT(Names(), ElementsAre("second", "LOUD", "first"));
    EXPECT_EQ(Form.ListView1.Row(0).FullPath, second);
    EXPECT_EQ(Form.ListView1.Row(1).FullPath, upper);
    EXPECT_EQ(Form.ListView1.Row(2).FullPath, first);
    ExpectIconsFollowTheirFiles();
    // One message for the add, a line for each file it left out.
    ASSERT_EQ(Services.Messages.size(), 1u);
    // The lines follow the order of the dialog's answer, each with its own reason: no usable
    // header, too short (0.3 s), already listed. The path is given in full, whereas the row shows
    // only the name without extension.
    EXPECT_EQ(Services.Messages[0], "These were not added:\n" + text + ": " + NoWavHeader + "\n" + shortOne +
                                        ": shorter than half a second\n" + second + ": listed twice");

    // The pop-up's "Add file" is the same dialog.
    const std::string third = TimedWav("third.wav", 5);
    Services.FileDialogAnswers.push_back({third});
    Form.Addfile1.Click();
    // The fake collects filters and messages over the whole test. Two equal filters mean two
    // dialogs, and a message count still at one means that an add without refusals says nothing.
    EXPECT_THAT(Services.Filters, ElementsAre(DialogFilter, DialogFilter));
    EXPECT_THAT(Names(), ElementsAre("second", "LOUD", "first", "third"));
    EXPECT_EQ(Services.Messages.size(), 1u);
}

TEST_F(FileListTest, CancelledDialogStillRemovesEmptyRows) {
    PutRows({"kept", "empty"});
    // No dialog answer is queued in this test, which the fake treats as a cancel. The zero length
    // marks the second row as empty, and the clean-up has to run on this path as well as after a
    // real choice.
    Form.ListView1.Row(1).LengthText = "0'00";
    Form.JvXPBar1Items0.Click();
    EXPECT_EQ(Services.Filters.size(), 1u);
    EXPECT_THAT(Names(), ElementsAre("kept"));
}

TEST_F(FileListTest, DroppedEmptyFoldersTextFilesAndKnownFilesAddNothingAndSaySo) {
    const std::string known = TimedWav("known.wav", 2);
    Form.WMDropFiles({known});
    std::filesystem::create_directory(Dir.Path("album"));
    std::filesystem::create_directory(Dir.Path("album.wav"));
    const std::string text = Dir.Write("readme.txt", {'t', 'e', 'x', 't'});
    const std::string textAsWav = Dir.Write("readme.wav", {'t', 'e', 'x', 't'});
    ASSERT_TRUE(Services.Messages.empty());
    // One drop with a different ground for each refusal: a folder with nothing below it, a folder
    // that merely has an audio name, a file of a foreign extension, a file whose content does not
    // match its extension, and a path already listed. A folder is judged by what it holds, even
    // when it is called album.wav.
    Form.WMDropFiles({Dir.Path("album"), Dir.Path("album.wav"), text, textAsWav, known});
    EXPECT_THAT(Names(), ElementsAre("known"));
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], "These were not added:\n" + Dir.Path("album") +
                                        ": no file of a format the program reads below it\n" +
                                        Dir.Path("album.wav") +
                                        ": no file of a format the program reads below it\n" + text +
                                        ": not of a format the program reads\n" + textAsWav + ": " +
                                        NoWavHeader + "\n" + known + ": listed twice");
}

TEST_F(FileListTest, AFolderAddsItsFilesOfEveryCaseAndTellsOnlyOfThoseItCouldNotUse) {
    std::filesystem::create_directory(Dir.Path("library"));
    const std::string upper = TimedWav("library/LOUD.WAV", 2);
    const std::string mixed = TimedWav("library/Song.Wav", 3);
    Dir.Write("library/cover.jpg", {0xff, 0xd8});
    Dir.Write("library/notes.txt", {'t'});
    // The extension is supported but the data stops right after the signature, so this file passes
    // the check by name and fails only when its header is read. That is what earns it a line in
    // the message, unlike the picture and the text.
    const std::string broken = Dir.Write("library/broken.Flac", {'f', 'L', 'a', 'C', 0, 0, 0});
    Form.AddFolder(Dir.Path("library"));
    EXPECT_THAT(Names(), ElementsAre("LOUD", "Song"));
    EXPECT_EQ(Form.ListView1.Row(0).FullPath, upper);
    EXPECT_EQ(Form.ListView1.Row(1).FullPath, mixed);
    // The picture and the text are no audio files: only the damaged FLAC file is told of.
    ASSERT_EQ(Services.Messages.size(), 1u);
    // With a single refusal the heading is in the singular, "This was not added:", against "These
    // were not added:" for several.
    EXPECT_EQ(Services.Messages[0],
              "This was not added:\n" + broken + ": no audio data, or its header cannot be used");
}

TEST_F(FileListTest, DroppedNamesAreTakenWholeHoweverLong) {
    std::string folder = Dir.Path("");
    // Five folders of 60 letters and a slash make 305 characters, and the file name adds 38, so
    // the path exceeds 320 wherever the scratch folder lies. Each part stays short enough for the
    // file system, and each folder is made before the one inside it.
    for (int i = 0; i < 5; ++i) {
        folder += std::string(60, static_cast<char>('a' + i)) + "/";
        std::filesystem::create_directory(folder);
    }
    const std::string path = folder + "a rather long file name of its own.wav";
    ASSERT_GT(path.size(), 320u);
    std::filesystem::copy_file(TimedWav("x.wav", 7), path);
    Form.WMDropFiles({path});
    ASSERT_EQ(Form.ListView1.Count(), 1);
    EXPECT_EQ(Form.ListView1.Row(0).FullPath, path);
    EXPECT_EQ(Form.ListView1.Row(0).Name, "a rather long file name of its own");
    EXPECT_EQ(Form.ListView1.Row(0).LengthText, "0'07");
}

TEST_F(FileListTest, AReaderErrorLeavesNoRowForTheFileAndTheAddGoesOn) {
    const std::string before = TimedWav("before.wav", 2);
    const std::string unusable = Dir.Write("unusable.wav", {'x'});
    const std::string after = TimedWav("after.wav", 2);
    // The unusable file and the one that was never created stand between two good ones. The row
    // for after.wav shows that the add went on past both, and the icon check that follows shows
    // that the dropped rows did not shift the image indexes of those that remain.
    Form.WMDropFiles({before, unusable, Dir.Path("gone.ogg"), after});
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_THAT(Services.Messages[0], HasSubstr(unusable + ": " + NoWavHeader));
    EXPECT_THAT(Services.Messages[0], HasSubstr(Dir.Path("gone.ogg") + ": Cannot open file"));
    EXPECT_THAT(Names(), ElementsAre("before", "after"));
    ExpectIconsFollowTheirFiles();

    // A folder named like an MP3 file cannot be opened as one either.
    std::filesystem::create_directory(Dir.Path("album.mp3"));
    // Sent through the dialog and not as a drop, because a dropped folder is searched for files,
    // while a path from the dialog is opened as the file it claims to be.
    Services.FileDialogAnswers.push_back({Dir.Path("album.mp3")});
    Form.Addfile1.Click();
    ASSERT_EQ(Services.Messages.size(), 2u);
    EXPECT_THAT(Services.Messages[1], HasSubstr("album.mp3"));
    EXPECT_THAT(Names(), ElementsAre("before", "after"));
}

// ---- the columns of a new row ----

TEST_F(FileListTest, LengthsRoundHalvesUpAndRowsUnderHalfASecondGo) {
    // Seconds are rounded first and split into minutes afterwards: 59.5 becomes 60 and so 1'00,
    // not 0'60. Minutes have no leading zero and never turn into hours, as 3600 s gives 60'00. An
    // empty text means that no row is expected: 0.499 s is refused before rounding could matter,
    // while 0.5 s is kept and reads 0'01.
    const std::vector<std::pair<double, std::string>> cases{
        {0.5, "0'01"}, {2.4, "0'02"},  {2.5, "0'03"},   {9.5, "0'10"}, {59.5, "1'00"}, {65, "1'05"},
        {185, "3'05"}, {600, "10'00"}, {3600, "60'00"}, {0.3, ""},     {0.499, ""},
    };
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        paths.push_back(TimedWav("f" + std::to_string(i) + ".wav", cases[i].first));
        // Refused lengths add nothing to the expected list, so the comparison below checks the
        // number of rows as well as their texts.
        if (!cases[i].second.empty())
            expected.push_back(cases[i].second);
    }
    Form.WMDropFiles(paths);
    std::vector<std::string> lengths;
    for (const FileRow& row : Form.ListView1.Rows())
        lengths.push_back(row.LengthText);
    EXPECT_THAT(lengths, ElementsAreArray(expected));
}

TEST_F(FileListTest, ColumnsOfWavOggAndMp3Files) {
    // IMA ADPCM: the length is the "fact" count, 55125 frames of 22050 Hz = 2.5 s.
    TWavFormat ima{17, 1, 22050, 11100, 512, 4, {2, 0, 0xf9, 0x01}};
    // The 2.5 s round up to 0'03. The data is 55 * 512 = 28160 bytes, or 27.5 KiB, which truncates
    // to 27 kb.
    const std::string imaPath = Dir.Write("speech.wav", TWavImage()
                                                            .Format(ima)
                                                            .Chunk("fact", {0x55, 0xD7, 0, 0})
                                                            .Data(std::vector<uint8_t>(55 * 512))
                                                            .Bytes());
    TWavFormat float6{3, 6, 48000, 48000 * 24, 24, 32, {}};
    // Two seconds of 48000 frames of 24 bytes (6 channels of 4 bytes) are 2304000 bytes, exactly
    // 2250 KiB; the few header bytes vanish in the truncation. This format has no name in the
    // description, which is why the expected text has two spaces after "Wav".
    const std::string floatPath = Dir.Write(
        "surround.wav", TWavImage().Format(float6).Data(std::vector<uint8_t>(48000 * 24 * 2)).Bytes());
    const std::string pcmPath =
        Dir.Write("pcm.wav",
                  TWavImage().Format(PcmFormat(2, 44100, 16)).Data(std::vector<uint8_t>(176400 * 2)).Bytes());
    const std::string oggStereo = OggFile("stereo.ogg", 2, 44100, 128000, 44100 * 65, 5000);
    // The granule position is 22050 * 5 / 2 = 55125 frames, or 2.5 s, so this row shows that a
    // half second rounds up for Ogg files just as it does for WAV files.
    const std::string oggMono = OggFile("mono.ogg", 1, 22050, 64000, 22050 * 5 / 2, 2000);
    const std::string oggSurround = OggFile("surround.ogg", 6, 48000, 256000, 48000 * 3, 9000);
    const std::string mp3Stereo = Mp3File("stereo.mp3", 2, 44100, br128, srDefault);
    const std::string mp3Mono = Mp3File("mono.mp3", 1, 22050, br64, sr22kHz);
    // The sizes of these files depend on the page layout or the encoder, so they are read from the
    // disk and truncated to whole KiB in the same way as the column.
    const auto kb = [](const std::string& Path) {
        return std::to_string(std::filesystem::file_size(Path) / 1024) + " kb";
    };

    Form.WMDropFiles({pcmPath, imaPath, floatPath, oggStereo, oggMono, oggSurround, mp3Stereo, mp3Mono});
    // The streamed text is evaluated only when the assertion fails, so Messages[0] is never read
    // from an empty list.
    ASSERT_TRUE(Services.Messages.empty()) << Services.Messages[0];
    std::vector<std::string> rows;
    for (const FileRow& row : Form.ListView1.Rows())
        rows.push_back(ColumnTexts(row));
    // The texts are compared exactly, including the double space in "44100Hz  Stereo" and the
    // space after "Mono". Tidying the spaces in the form's descriptions would fail here.
    EXPECT_THAT(rows,
                ElementsAre("pcm |  | 0'02 | 344 kb | Wav Windows PCM 44100Hz Stereo",
                            "speech |  | 0'03 | 27 kb | Wav DVI/IMA ADPCM 22050Hz Mono",
                            "surround |  | 0'02 | 2250 kb | Wav  48000Hz Multichannel",
                            "stereo |  | 1'05 | " + kb(oggStereo) + " | Ogg 128kb 44100Hz  Stereo",
                            "mono |  | 0'03 | " + kb(oggMono) + " | Ogg 64kb 22050Hz Mono ",
                            "surround |  | 0'03 | " + kb(oggSurround) + " | Ogg 256kb 48000Hz Multichannel",
                            "stereo |  | 0'10 | " + kb(mp3Stereo) + " | Mp3 128kb 44100Hz  Stereo",
                            "mono |  | 0'10 | " + kb(mp3Mono) + " | Mp3 64kb 22050Hz Mono "));
    EXPECT_EQ(Form.ListView1.Row(0).FullPath, pcmPath);
    EXPECT_EQ(Form.ListView1.Row(7).FullPath, mp3Mono);
}

// Opus files show the rate the audio had before encoding, and their average bitrate.
TEST_F(FileListTest, ColumnsOfFlacAndOpusFiles) {
    TFLACOut flac(nullptr);
    const std::string flacStereo = EncodedFile(flac, "stereo.flac", 2, 44100, 3);
    const std::string flacMono = EncodedFile(flac, "mono.flac", 1, 8000, 2);
    // Constant bitrates, so that the averages are near them whatever the audio.
    TOpusOut opus(nullptr);
    // The mode stays set for both Opus files. The stereo file uses the encoder's default bitrate,
    // expected between 120 and 139 kb; the mono file is made after the change to 64 and is
    // expected between 60 and 69 kb.
    opus.SetBitrateMode(obmCBR);
    const std::string opusStereo = EncodedFile(opus, "stereo.opus", 2, 48000, 3);
    opus.SetBitrate(64);
    const std::string opusMono = EncodedFile(opus, "mono.opus", 1, 22050, 2);
    Form.WMDropFiles({flacStereo, flacMono, opusStereo, opusMono});
    ASSERT_TRUE(Services.Messages.empty()) << Services.Messages[0];
    std::vector<std::string> rows;
    for (const FileRow& row : Form.ListView1.Rows())
        rows.push_back(row.Name + " | " + row.LengthText + " | " + row.FormatText);
    EXPECT_THAT(rows, ElementsAre("stereo | 0'03 | Flac 44100Hz Stereo 16bit",
                                  "mono | 0'02 | Flac 8000Hz Mono 16bit",
                                  MatchesRegex("stereo \\| 0'03 \\| Opus 1[23][0-9]kb 48000Hz Stereo"),
                                  MatchesRegex("mono \\| 0'02 \\| Opus 6[0-9]kb 22050Hz Mono")));
}

TEST_F(FileListTest, SizesAreWholeKibibytesTruncated) {
    std::filesystem::create_directory(Dir.Path("folder"));
    // Both sides of each step are covered: 1023 bytes give 0 and 1024 give 1, 2047 still give 1
    // and 2048 give 2. A path without a file and a folder give 0, so callers need no check of
    // their own.
    const std::vector<std::pair<std::string, int32_t>> cases{
        {Dir.Path("missing.wav"), 0},
        {Dir.Write("empty.wav", {}), 0},
        {Dir.Write("b1023.wav", std::vector<uint8_t>(1023)), 0},
        {Dir.Write("b1024.wav", std::vector<uint8_t>(1024)), 1},
        {Dir.Write("b2047.wav", std::vector<uint8_t>(2047)), 1},
        {Dir.Write("b2048.wav", std::vector<uint8_t>(2048)), 2},
        {Dir.Path("folder"), 0},
    };
    for (const auto& [path, kb] : cases)
        EXPECT_EQ(TForm1::FileSizeKb(path), kb) << path;
}

TEST_F(FileListTest, UnusableFilesHaveNoLengthAndNoFormat) {
    const std::string text = Dir.Write("text.wav", {'R', 'I', 'F', 'F'});
    const std::string notOgg = Dir.Write("text.ogg", std::vector<uint8_t>(400, 'x'));
    const std::string notMp3 = Dir.Write("text.mp3", std::vector<uint8_t>(400, 0));
    const std::string notFlac = Dir.Write("text.flac", {'f', 'L', 'a', 'C', 0, 0, 0});
    const std::string notOpus = Dir.Write("text.opus", std::vector<uint8_t>(400, 'O'));
    const std::string notM4a = Dir.Write("text.M4A", std::vector<uint8_t>(400, 'M'));
    // The list mixes files with a supported extension and useless content, a path without a file,
    // and an extension that is not supported. Each must give the plain values 0 and "" and not
    // throw, since nothing here catches an exception.
    for (const std::string& path :
         {text, notOgg, notMp3, notFlac, notOpus, notM4a, Dir.Path("missing.wav"), Dir.Path("a.aax")}) {
        EXPECT_EQ(TForm1::FileDurationSeconds(path), 0) << path;
        EXPECT_EQ(TForm1::FormatDescription(path), "") << path;
    }
}

// ---- icons and widths ----

TEST_F(FileListTest, FilesWithoutAShellIconGetTheGenericOne) {
    PutRows({"a", "b", "c"});
    Services.FilesWithoutIcon = {"/music/b.wav"};
    // PutRows has already built icons for the three rows. The refresh has to replace that list and
    // not append to it, so exactly three images are expected, and the row without an icon still
    // gets an entry of its own.
    Form.RefreshRowIcons();
    EXPECT_THAT(Form.ListView1.Images(),
                ElementsAre("icon:/music/a.wav", "audio-x-generic", "icon:/music/c.wav"));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Form.ListView1.Row(i).ImageIndex, i);
}

TEST_F(FileListTest, ColumnsWidenForTheLastRowByTheirMargins) {
    // One pixel per character makes the text length in a case equal to its width in pixels.
    Services.CharacterWidth = 1;
    // A column grows to the text plus a margin, and only if that is wider than it is now. For Name
    // the margin is 100: 99 + 100 = 199 leaves 200 alone, 101 + 100 gives 201. For the format and
    // the full path it is 50 up to a text of 150 pixels and 150 beyond that, so 150 gives 200 but
    // 151 gives 301.
    struct TCase {
        int32_t Column;
        size_t TextLength;
        int32_t Width;
    };
    // Initial widths: Name 200, format 130, Full path 79.
    const std::vector<TCase> cases{
        {TListView::colName, 99, 200},      {TListView::colName, 101, 201},
        {TListView::colName, 150, 250},     {TListView::colFormat, 79, 130},
        {TListView::colFormat, 81, 131},    {TListView::colFormat, 150, 200},
        {TListView::colFormat, 151, 301},   {TListView::colFullPath, 20, 79},
        {TListView::colFullPath, 151, 301},
    };
    for (const TCase& c : cases) {
        Form.ListView1.Rows().clear();
        // Fitting an empty list puts the initial widths back. Widening never narrows a column, so
        // without this a case would start from the width the one before it left.
        Form.FitColumnsToRows();
        FileRow row;
        // All three texts have the same length, so the result depends only on the column asked
        // for.
        row.Name = row.FormatText = row.FullPath = std::string(c.TextLength, 'x');
        Form.ListView1.Rows().push_back(row);
        Form.WidenColumnsForLastRow(c.Column);
        EXPECT_EQ(Form.ListView1.Columns()[static_cast<size_t>(c.Column)].Width, c.Width)
            << "column " << c.Column << ", text " << c.TextLength;
    }
}

TEST_F(FileListTest, WidthsGrowWithAddedRowsAndRefitAfterRemovals) {
    // 7 pixels per character.
    const std::string path = TimedWav("a.wav", 2);
    Form.WMDropFiles({path});
    const int32_t pathWidth = 7 * static_cast<int32_t>(path.size());
    ASSERT_EQ(Form.ListView1.Row(0).FormatText, "Wav Windows PCM 1000Hz Mono");
    // The name needs 7 + 100 = 107 pixels, so it stays at 200. The format text has 27 characters,
    // 189 pixels, which is over 150 and takes the wide margin: 189 + 150 = 339.
    EXPECT_THAT(Widths(), ElementsAre(200, 50, 50, 80, 7 * 27 + 150, pathWidth + 150));

    const std::string longName = "a much longer name for the list";
    const std::string longPath = TimedWav(longName + ".wav", 2);
    Form.WMDropFiles({longPath});
    const int32_t longPathWidth = 7 * static_cast<int32_t>(longPath.size());
    EXPECT_THAT(Widths(), ElementsAre(7 * 31 + 100, 50, 50, 80, 7 * 27 + 150, longPathWidth + 150));

    // A removal fits the columns to what is left, narrower than at the start where the texts are short.
    Select({1});
    Form.JvXPBar1Items1.Click();
    // Refitting after a removal goes by different rules from widening: the name column may drop to
    // 107, below its initial 200, and the format column now gets a margin of 50 (239 where it was
    // 339), while the full path keeps its 150.
    EXPECT_THAT(Widths(), ElementsAre(7 + 100, 50, 50, 80, 7 * 27 + 50, pathWidth + 150));

    // No row text widens the status column, so a changed width here shows that clearing resets
    // every column and not just the fitted ones.
    Form.ListView1.SetColumnWidth(TListView::colStatus, 90);
    Form.JvXPBar1Items3.Click();
    EXPECT_THAT(Widths(), ElementsAreArray(TListView::InitialWidths));
    // "Remove all" on an empty list also restores them.
    Form.ListView1.SetColumnWidth(TListView::colName, 10);
    Form.ListView1ContextPopup();
    // The handler is called directly, because on an empty list the menu item is disabled and its
    // Click would do nothing.
    Form.Removeall1Click();
    EXPECT_THAT(Widths(), ElementsAreArray(TListView::InitialWidths));
}

// ---- removing ----

TEST_F(FileListTest, RemovingTheSelectedRowsOrAllRows) {
    struct TCase {
        std::string Action;
        std::function<void(TForm1&)> Run;
        std::vector<int32_t> Selection;
        std::vector<std::string> Left;
    };
    const std::vector<TCase> cases{
        {"Remove",
         [](TForm1& F) {
             // Preparing the menu comes first: the item is disabled at start, and a click on a
             // disabled item is ignored.
             F.ListView1.ContextPopup();
             F.Remove1.Click();
         },
         {1, 3},
         {"a", "c"}},
        {"Remove files", [](TForm1& F) { F.JvXPBar1Items1.Click(); }, {0, 1, 2, 3}, {}},
        {"Delete key", [](TForm1& F) { F.FormKeyDown(true); }, {0, 3}, {"b", "c"}},
        {"another key", [](TForm1& F) { F.FormKeyDown(false); }, {0, 3}, {"a", "b", "c", "d"}},
        {"nothing selected", [](TForm1& F) { F.JvXPBar1Items1.Click(); }, {}, {"a", "b", "c", "d"}},
        {"Remove all",
         [](TForm1& F) {
             F.ListView1.ContextPopup();
             F.Removeall1.Click();
         },
         {2},
         {}},
        {"Clear all", [](TForm1& F) { F.JvXPBar1Items3.Click(); }, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Action);
        // All cases share one window, so each starts by replacing the rows the previous action
        // left behind.
        Form.ListView1.Rows().clear();
        PutRows({"a", "b", "c", "d"});
        Select(c.Selection);
        c.Run(Form);
        EXPECT_THAT(Names(), ElementsAreArray(c.Left));
        ExpectIconsFollowTheirFiles();
    }
}

// By their outcome, not by a text: a row whose route failed is kept whatever its Status reads.
TEST_F(FileListTest, RemovingConvertedRowsTakesExactlyTheDoneOnes) {
    PutRows({"a", "bb", "c", "dddd", "e"});
    const std::vector<TRowState> states{TRowState::Done, TRowState::Running, TRowState::Done,
                                        TRowState::Failed, TRowState::Aborted};
    for (int32_t i = 0; i < 5; ++i) {
        Form.ListView1.Row(i).State = states[static_cast<size_t>(i)];
        Form.ListView1.Row(i).Status = "Done";
    }
    Form.RemoveConvertedRows();
    EXPECT_THAT(Names(), ElementsAre("bb", "dddd", "e"));
    // The longest name left is "dddd", so the column is 7 * 4 + 100 = 128. That is below the
    // initial 200, which shows that the columns were fitted again after the removal.
    EXPECT_EQ(Widths()[TListView::colName], 7 * 4 + 100);
}

TEST_F(FileListTest, PopupEnablesRemovingOnlyWithRows) {
    EXPECT_FALSE(Form.Remove1.Enabled());
    EXPECT_FALSE(Form.Removeall1.Enabled());
    EXPECT_TRUE(Form.Addfile1.Enabled());
    EXPECT_TRUE(Form.Editoutputname1.Enabled());
    PutRows({"a"});
    // With the row selected, the disabled state of the item is the only thing that can keep the
    // next click from removing it.
    Select({0});
    // Disabled at start: a click does nothing until the menu has been prepared.
    Form.Remove1.Click();
    EXPECT_EQ(Form.ListView1.Count(), 1);

    Form.ListView1.ContextPopup();
    EXPECT_TRUE(Form.Remove1.Enabled());
    EXPECT_TRUE(Form.Removeall1.Enabled());
    Form.Remove1.Click();
    EXPECT_EQ(Form.ListView1.Count(), 0);
    // The items change state only when the menu is prepared, so it has to be opened again after
    // the last row has gone.
    Form.ListView1.ContextPopup();
    EXPECT_FALSE(Form.Remove1.Enabled());
    EXPECT_FALSE(Form.Removeall1.Enabled());
}

// ---- renaming, moving, sorting ----

TEST_F(FileListTest, EditNameStartsEditingTheFirstSelectedRow) {
    PutRows({"a", "b", "c"});
    // Nothing is selected yet, so the click must leave EditingRow at -1, the value for no row
    // being edited.
    Form.Editoutputname1.Click();
    EXPECT_EQ(Form.ListView1.EditingRow, -1);
    Select({1, 2});
    int changes = 0;
    // Subscribed only after the selection is made, so the count covers the click alone. The list
    // must announce the change, or whatever displays it would not learn that a name is to be
    // edited.
    Form.ListView1.Subscribe([&] { ++changes; });
    Form.Editoutputname1.Click();
    EXPECT_EQ(Form.ListView1.EditingRow, 1);
    EXPECT_GE(changes, 1);
    Form.ListView1.EditRowName(1, "renamed");
    EXPECT_THAT(Names(), ElementsAre("a", "renamed", "c"));
}

TEST_F(FileListTest, PlusAndMinusMoveTheFirstSelectedRow) {
    // "+" moves a row one place up and "-" one place down, and the ends differ: "+" on the top row
    // wraps it round to the bottom (a b c d becomes b c d a), while "-" on the bottom row does
    // nothing. Of several selected rows only the first moves, and afterwards it alone is selected:
    // "+" on 1 and 3 leaves row 0 selected.
    struct TCase {
        std::string Button;
        std::vector<int32_t> Selection;
        std::vector<std::string> Order;
        std::vector<int32_t> SelectedAfter;
    };
    const std::vector<TCase> cases{
        {"+", {2}, {"a", "c", "b", "d"}, {1}},    {"+", {1}, {"b", "a", "c", "d"}, {0}},
        {"+", {0}, {"b", "c", "d", "a"}, {3}},    {"+", {1, 3}, {"b", "a", "c", "d"}, {0}},
        {"+", {}, {"a", "b", "c", "d"}, {}},      {"-", {1}, {"a", "c", "b", "d"}, {2}},
        {"-", {2}, {"a", "b", "d", "c"}, {3}},    {"-", {3}, {"a", "b", "c", "d"}, {3}},
        {"-", {0, 2}, {"b", "a", "c", "d"}, {1}}, {"-", {}, {"a", "b", "c", "d"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button + " on row " + (c.Selection.empty() ? "none" : std::to_string(c.Selection[0])));
        Form.ListView1.Rows().clear();
        PutRows({"a", "b", "c", "d"});
        // Only row b gets a status, so a move that exchanged the names but left other fields in
        // place would be noticed.
        Form.ListView1.Row(1).Status = "Done";
        Select(c.Selection);
        (c.Button == "+" ? Form.JvXPButton5 : Form.JvXPButton6).Click();
        EXPECT_THAT(Names(), ElementsAreArray(c.Order));
        EXPECT_EQ(Selected(), c.SelectedAfter);
        // Every field travels with the row, and the icons are rebuilt in the new order.
        for (const FileRow& row : Form.ListView1.Rows()) {
            EXPECT_EQ(row.FullPath, "/music/" + row.Name + ".wav");
            EXPECT_EQ(row.Status, row.Name == "b" ? "Done" : "");
        }
        for (int32_t i = 0; i < Form.ListView1.Count(); ++i)
            EXPECT_EQ(Form.ListView1.Row(i).ImageIndex, i);
        ExpectIconsFollowTheirFiles();
    }
    EXPECT_TRUE(Services.PointerMoves.empty());
}

TEST_F(FileListTest, PlusOnAnEmptyListPointsAtTheActionsBar) {
    // "-" is clicked first, while the record of pointer moves is still empty, to show that it does
    // nothing on an empty list.
    Form.JvXPButton6.Click();
    EXPECT_TRUE(Services.PointerMoves.empty());
    Form.JvXPButton5.Click();
    EXPECT_THAT(Services.PointerMoves, ElementsAre(std::pair<int32_t, int32_t>{20, -310}));
    EXPECT_EQ(Form.ListView1.Count(), 0);
}

TEST_F(FileListTest, ColumnClicksSortByTheColumnTogglingTheDirection) {
    PutRows({"beta", "Alpha", "alpha"});
    // Chosen so that sorting as text gives a different order: as text "10'00" comes before "9'59"
    // and "1000 kb" before "12 kb".
    const std::vector<std::pair<std::string, std::string>> texts{
        {"9'59", "900 kb"}, {"10'00", "1000 kb"}, {"0'05", "12 kb"}};
    for (int32_t i = 0; i < 3; ++i) {
        Form.ListView1.Row(i).LengthText = texts[static_cast<size_t>(i)].first;
        Form.ListView1.Row(i).SizeText = texts[static_cast<size_t>(i)].second;
    }
    // The folders make the path order, Alpha, beta, alpha, differ from the name order, so sorting
    // by the wrong column shows.
    Form.ListView1.Row(0).FullPath = "/b/beta.wav";
    Form.ListView1.Row(2).FullPath = "/c/alpha.mp3";
    Form.ListView1.Row(1).FullPath = "/a/Alpha.wav";
    // The paths were changed after PutRows made the icons, so the icons have to be built again to
    // match.
    Form.RefreshRowIcons();
    Select({0});

    struct TClick {
        int32_t Column;
        bool Ascending;
        std::vector<std::string> Order;
    };
    // The clicks run in sequence on one list, and each depends on the state left by the last: a
    // second click on the same column turns the direction round, a click on another column starts
    // ascending. The final click on Name is therefore ascending although the first one was
    // descending.
    const std::vector<TClick> clicks{
        // The list starts sorted by "Name" ascending, so the first click on it sorts descending.
        {TListView::colName, false, {"beta", "alpha", "Alpha"}},
        {TListView::colName, true, {"Alpha", "alpha", "beta"}},
        // Lengths and sizes sort as numbers: 0'05 < 9'59 < 10'00, 12 kb < 900 kb < 1000 kb.
        {TListView::colLength, true, {"alpha", "beta", "Alpha"}},
        {TListView::colLength, false, {"Alpha", "beta", "alpha"}},
        {TListView::colSize, true, {"alpha", "beta", "Alpha"}},
        {TListView::colFullPath, true, {"Alpha", "beta", "alpha"}},
        {TListView::colFullPath, false, {"alpha", "beta", "Alpha"}},
        {TListView::colName, true, {"Alpha", "alpha", "beta"}},
    };
    for (const TClick& click : clicks) {
        SCOPED_TRACE("column " + std::to_string(click.Column));
        Form.ListView1.ColumnClick(click.Column);
        EXPECT_EQ(Form.SortColumn, click.Column);
        EXPECT_EQ(Form.SortAscending, click.Ascending);
        EXPECT_THAT(Names(), ElementsAreArray(click.Order));
        // Selection and icon stay with their row.
        EXPECT_EQ(Selected(),
                  std::vector<int32_t>{static_cast<int32_t>(
                      std::find(click.Order.begin(), click.Order.end(), "beta") - click.Order.begin())});
        ExpectIconsFollowTheirFiles();
    }
}

TEST_F(FileListTest, CompareOrdersByCharacterCodes) {
    struct TCase {
        std::string A, B;
        int32_t Result;
    };
    // Bytes are compared as unsigned values: "B" comes before "a", and the first byte of the UTF-8
    // letter, 0xc3, comes after "z", where a signed comparison would put it first. A prefix sorts
    // before the longer text, and "10'00" before "9'59", because this column is plain text.
    const std::vector<TCase> cases{
        {"a", "b", -1}, {"b", "a", 1}, {"a", "a", 0},         {"ab", "abc", -1},     {"abc", "ab", 1},
        {"B", "a", -1}, {"", "a", -1}, {"z", "\xc3\xa9", -1}, {"10'00", "9'59", -1},
    };
    for (const bool ascending : {true, false}) {
        Form.SortColumn = TListView::colStatus;
        Form.SortAscending = ascending;
        for (const TCase& c : cases) {
            FileRow a, b;
            a.Status = c.A;
            b.Status = c.B;
            a.Name = "same";
            b.Name = "same";
            // Descending order negates the result and leaves 0 as it is. The names are equal, so
            // only the status texts can decide.
            EXPECT_EQ(Form.ListView1Compare(a, b), ascending ? c.Result : -c.Result) << c.A << " / " << c.B;
        }
    }
}

// ---- edits while a job runs ----

TEST_F(FileListTest, EditsThatWouldMoveRowsUnderARunningJobAreRefused) {
    // Sources that no route takes: the job passes over each row once.
    PutRows({"c", "a", "d", "b"});
    for (FileRow& row : Form.ListView1.Rows())
        row.FullPath = Dir.Path(row.Name + ".none");
    // An add normally removes rows of zero length. This row belongs to the running job, so the
    // drop made during the job must leave it in place.
    Form.ListView1.Row(0).LengthText = "0'00";
    Form.RefreshRowIcons();
    Form.OutputFolderEdit.SetText(Dir.Path(""));
    const std::string dropped = TimedWav("dropped.wav", 2);
    const std::string unusable = Dir.Write("unusable.wav", {'x'});

    bool tried = false;
    std::vector<std::string> duringJob;
    // The start button notifies its subscribers when it changes, which happens while the job runs.
    // That gives the test a moment inside the job without timing or a second thread of its own.
    Form.JvXPButton4.Subscribe([&] {
        // The flag is set before the edits begin, so that a notification caused by one of them
        // does not run the whole block again inside itself.
        if (!Form.JobRunning() || tried)
            return;
        tried = true;
        // Two rows are selected so that each removal and move would have something to act on if it
        // were not refused.
        Select({1, 2});
        Form.JvXPBar1Items1.Click();
        Form.FormKeyDown(true);
        Form.ListView1.ContextPopup();
        EXPECT_FALSE(Form.Remove1.Enabled());
        EXPECT_FALSE(Form.Removeall1.Enabled());
        Form.Remove1.Click();
        Form.Removeall1.Click();
        Form.JvXPBar1Items3.Click();
        Form.JvXPButton5.Click();
        Form.JvXPButton6.Click();
        Form.ListView1.ColumnClick(TListView::colName);
        Form.ListView1.ColumnClick(TListView::colFullPath);
        // Adding goes on at the end; the unusable file goes again, the job's own rows stay.
        Form.WMDropFiles({dropped, unusable});
        duringJob = Names();
    });
    Form.JvXPButton4.Click();
    // The checks inside the callback prove nothing if it never ran during a job, so this is
    // asserted before their results are used.
    ASSERT_TRUE(tried);
    EXPECT_FALSE(Form.JobRunning());
    EXPECT_THAT(duringJob, ElementsAre("c", "a", "d", "b", "dropped"));
    // A refused click must leave the sort state alone too. Had it been recorded, the click on the
    // path column below would count as a repeat and sort descending.
    EXPECT_EQ(Form.SortColumn, 0);
    EXPECT_TRUE(Form.SortAscending);
    EXPECT_TRUE(Services.PointerMoves.empty());

    // Once it has ended the same edits work.
    Form.ListView1.ColumnClick(TListView::colFullPath);
    // The rows are ordered by path, where "d.none" comes before "dropped.wav" because a dot sorts
    // before a letter.
    EXPECT_THAT(Names(), ElementsAre("a", "b", "c", "d", "dropped"));
    Select({0});
    Form.JvXPButton6.Click();
    EXPECT_THAT(Names(), ElementsAre("b", "a", "c", "d", "dropped"));
    // The selection moved down with row a, so the Delete key removes a and not the row that took
    // its place at the top.
    Form.FormKeyDown(true);
    EXPECT_THAT(Names(), ElementsAre("b", "c", "d", "dropped"));
    Form.ListView1.ContextPopup();
    EXPECT_TRUE(Form.Removeall1.Enabled());
    Form.JvXPBar1Items3.Click();
    EXPECT_EQ(Form.ListView1.Count(), 0);
}

} // namespace
