// A row's tag through the conversion job: the source's whole tag and pictures in every target beside the tag
// window's values, the MP3 target's rules with its ID3v1 tag and ID3v2 version, output names from the tag,
// safe row names, the folder's cover and the picture limit; read back with the program's reader and mutagen.
#include "job_fixture.h"

#include "app/row_outcomes.h"
#include "app/row_tags.h"
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"
#include "support/tag_peers.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Bytes that start as a JPEG does; no reader here decodes them.
std::vector<uint8_t> PictureBytes(size_t Size) {
    // Size must be at least 3, because the three marker bytes below are written whatever the
    // length.
    std::vector<uint8_t> bytes(Size);
    // The cast keeps the low byte, so i = 36 gives 255 and i = 37 gives 262 - 256 = 6. The content
    // depends on Size alone, which lets a test build the same picture again to compare with what
    // it read back.
    for (size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    bytes[2] = 0xFF;
    return bytes;
}

// The default of 3000 bytes is chosen to exceed the 2048-byte limit set in
// FolderCoverAndPictureLimit. Lowering it to 2048 or less would break that test.
TTagPicture Cover(size_t Size = 3000) {
    return {TTagPicture::FrontCover, "image/jpeg", "front", PictureBytes(Size)};
}

// Each value tests something: a title outside Latin-1, an artist with two values, numbers split
// into track and total, and MOODSWING, a key no format defines. Tests compare against these
// literals, so a change here must be repeated there.
TTagModel SourceTag() {
    TTagModel tags;
    tags.Set("TITLE", "夜行列車");
    tags.Set("ARTIST", std::vector<std::string>{"The Sleepers", "Guest ★"});
    tags.Set("ALBUM", "Rails");
    tags.Set("ALBUMARTIST", "Various");
    tags.Set("DATE", "1998");
    tags.Set("TRACKNUMBER", "3");
    tags.Set("TRACKTOTAL", "12");
    tags.Set("DISCNUMBER", "2");
    tags.Set("GENRE", "Rock");
    tags.Set("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
    tags.Set("MUSICBRAINZ_TRACKID", "8f3e7a52-0000-4000-8000-000000000001");
    tags.Set("MOODSWING", "calm");
    tags.Pictures.push_back(Cover());
    return tags;
}

class TagJobTest : public TJobTest {
protected:
    // The audio file has to exist first, since WriteTags puts the tag into the file at that path.
    // The returned path goes straight to AddRow.
    std::string TaggedFlac(const std::string& Name, const TTagModel& Tags = SourceTag()) {
        std::string path = MakeFlac(Name, 2, 44100, 0.1);
        WriteTags(path, TTagFormat::Flac, Tags);
        return path;
    }

    // Click toggles the box, so the check keeps a call from switching it off when it is already
    // on.
    void UseTagWindow() {
        if (!Form->CheckBox7.Checked())
            Form->CheckBox7.Click();
    }

    // Converts every row now in the list, so calling it again with the same rows converts them
    // again. Settings must be made before the call.
    void Choose(TRadioButton& Format) {
        Format.Click();
        Convert();
    }
};

// Name serves as the label, as the extension of the expected output and as the key for the checks
// that concern one format only.
struct TTargetCase {
    const char* Name;
    // A function rather than a reference, because the table is built before any test has a form.
    // The lambdas spell out their return type; otherwise they would return a copy of the button
    // and not match this pointer.
    TRadioButton& (*Radio)(TForm1&);
    // What the format holds of the source's tag.
    bool SeveralValues;
    // When false, the test demands an empty picture list rather than skipping the check.
    bool Pictures;
    // When false, the extra keys are merely not checked; nothing asserts that they are absent.
    bool AnyKey;
};

// MP3 is missing because it takes the source's tag only under its own rules, which the tests after
// this one cover.
const TTargetCase TargetCases[] = {
    {"wav", [](TForm1& F) -> TRadioButton& { return F.WavFormatRadio; }, false, false, false},
    {"ogg", [](TForm1& F) -> TRadioButton& { return F.OggFormatRadio; }, true, true, true},
    {"flac", [](TForm1& F) -> TRadioButton& { return F.FlacFormatRadio; }, true, true, true},
    {"opus", [](TForm1& F) -> TRadioButton& { return F.OpusFormatRadio; }, true, true, true},
};

TEST_F(TagJobTest, EveryTargetButMp3CarriesTheSourcesTagWithTheTagWindowsValues) {
    // Only the title is typed. The fields left empty must not blank the source's values, which is
    // why the album and date are still expected below.
    Tags->TitleEdit.Type("Day Train");
    UseTagWindow();
    const std::string source = TaggedFlac("source.flac");
    for (const TTargetCase& target : TargetCases) {
        SCOPED_TRACE(target.Name);
        // Starting from an empty list makes Row(0) the row of this target, with no state left from
        // the previous one.
        Form->ListView1.Rows().clear();
        AddRow(source);
        Choose(target.Radio(*Form));
        ASSERT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
        const std::string output = Out(std::string("source.") + target.Name);
        const TTagModel tags = ReadTags(output);
        // Compares the whole list of values, so the source's title surviving as a second value
        // would fail too.
        EXPECT_EQ(tags.Values("TITLE"), std::vector<std::string>{"Day Train"});
        EXPECT_EQ(tags.Value("ALBUM"), "Rails");
        EXPECT_EQ(tags.Value("DATE"), "1998");
        EXPECT_EQ(tags.Value("TRACKNUMBER"), "3");
        EXPECT_EQ(tags.Value("GENRE"), "Rock");
        EXPECT_EQ(tags.Value("ENCODER"), "Quillaphonetix");
        // A format limited to one value per field gets the artists joined by "; " instead of
        // losing the second one.
        if (target.SeveralValues)
            EXPECT_EQ(tags.Values("ARTIST"), (std::vector<std::string>{"The Sleepers", "Guest ★"}));
        else
            EXPECT_EQ(tags.Value("ARTIST"), "The Sleepers; Guest ★");
        if (target.AnyKey) {
            EXPECT_EQ(tags.Value("ALBUMARTIST"), "Various");
            EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
            EXPECT_EQ(tags.Value("DISCNUMBER"), "2");
            EXPECT_EQ(tags.Value("MUSICBRAINZ_TRACKID"), "8f3e7a52-0000-4000-8000-000000000001");
            EXPECT_EQ(tags.Value("MOODSWING"), "calm");
            EXPECT_EQ(tags.Value("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
        }
        EXPECT_EQ(tags.Pictures,
                  target.Pictures ? std::vector<TTagPicture>{Cover()} : std::vector<TTagPicture>{});
        // Only Ogg Vorbis files carry the program's comment; the others name it in ENCODER alone.
        const std::vector<std::string> comments = tags.Values("COMMENT");
        EXPECT_EQ(comments, std::string(target.Name) == "ogg"
                                ? std::vector<std::string>{"Made with Quillaphonetix"}
                                : std::vector<std::string>{});
        // The result is empty when mutagen gives no answer, and the checks against it are then
        // skipped rather than failed.
        const std::optional<TPeerTags> peer = MutagenTags(output);
        if (!peer || std::string(target.Name) == "wav")
            continue;
        EXPECT_THAT(peer->at("TITLE"), ElementsAre("Day Train"));
        EXPECT_THAT(peer->at("ARTIST"), ElementsAre("The Sleepers", "Guest ★"));
        // 3 is the picture type number for a front cover, shared by ID3 and FLAC pictures.
        EXPECT_THAT(peer->at("PICTURE"), ElementsAre(PeerPictureLine(3, "image/jpeg", Cover().Data)));
        if (std::string(target.Name) == "opus") {
            // Opus gain is counted in 1/256 dB against a reference 5 dB below ReplayGain's: -6.50
            // - 5 = -11.5 dB, and -11.5 * 256 = -2944.
            EXPECT_THAT(peer->at("R128_TRACK_GAIN"), ElementsAre("-2944"));
        }
    }
}

TEST_F(TagJobTest, Mp3GetsTheWholeTagWithCopyFromOriginalAndItsId3v1AsThePartsRulesGiveIt) {
    Tags->CopyFromOriginalCheckBox.Click();
    AddRow(TaggedFlac("source.flac"));
    Choose(Form->Mp3FormatRadio);
    ASSERT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
    const std::string output = Out("source.mp3");
    const TTagModel tags = ReadTags(output);
    EXPECT_EQ(tags.Values("ARTIST"), (std::vector<std::string>{"The Sleepers", "Guest ★"}));
    EXPECT_EQ(tags.Value("TITLE"), "夜行列車");
    EXPECT_EQ(tags.Value("MOODSWING"), "calm");
    EXPECT_EQ(tags.Value("ENCODER"), "Quillaphonetix");
    EXPECT_EQ(tags.Pictures, std::vector<TTagPicture>{Cover()});
    // The encoder's ID3v1 tag at the end holds the same values, as far as Latin-1 and 30 bytes go.
    TID3v1Tag id3v1;
    // Title and artist are left unchecked here, since the Japanese title and the star have no
    // Latin-1 form.
    ASSERT_TRUE(id3v1.ReadFileInfo(output));
    EXPECT_EQ(id3v1.Album(), "Rails");
    EXPECT_EQ(id3v1.Year(), "1998");
    EXPECT_EQ(id3v1.AlbumTrack(), 3);
    EXPECT_EQ(id3v1.Genre(), "Rock");
    if (const std::optional<TPeerTags> peer = MutagenTags(output)) {
        // The version box is untouched in this test, so this also pins the default to ID3v2.3.
        EXPECT_THAT(peer->at("ID3V2"), ElementsAre("3"));
        EXPECT_THAT(peer->at("ARTIST"), ElementsAre("The Sleepers", "Guest ★"));
        EXPECT_THAT(peer->at("ENCODER"), ElementsAre("Quillaphonetix"));
    }
}

TEST_F(TagJobTest, Mp3WithoutTheRulesGetsTheTagWindowsValuesOnlyInTheChosenId3v2Version) {
    Tags->ArtistEdit.Type("Typed Artist");
    UseTagWindow();
    AddRow(TaggedFlac("source.flac"));
    // Pairs the box's item with the major version expected in the file; nullptr stands for no
    // ID3v2 tag at all.
    const std::pair<int32_t, const char*> versions[] = {{0, "3"}, {1, "4"}, {2, nullptr}};
    for (const auto& [item, version] : versions) {
        SCOPED_TRACE(item);
        Form->Id3v2VersionBox.Select(item);
        Choose(Form->Mp3FormatRadio);
        ASSERT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
        const std::string output = Out("source.mp3");
        const std::vector<uint8_t> bytes = FileBytes(output);
        // An ID3v1 tag alone takes 128 bytes, so a longer file holds more than that, and the three
        // bytes read next surely exist.
        ASSERT_GT(bytes.size(), 128u);
        // Comparing two booleans checks both directions: the marker must be there for items 0 and
        // 1 and must be missing for item 2.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3) == "ID3", version != nullptr);
        TID3v1Tag id3v1;
        ASSERT_TRUE(id3v1.ReadFileInfo(output));
        EXPECT_EQ(id3v1.Artist(), "Typed Artist");
        // An empty title shows that the source's title did not slip into the ID3v1 tag either.
        EXPECT_EQ(id3v1.SongName(), "");
        const TTagModel tags = ReadTags(output);
        EXPECT_EQ(tags.Value("ARTIST"), "Typed Artist");
        EXPECT_FALSE(tags.Has("ALBUM")) << "the source's tag stays out without Copy from original";
        EXPECT_TRUE(tags.Pictures.empty());
        if (version == nullptr)
            continue;
        if (const std::optional<TPeerTags> peer = MutagenTags(output)) {
            EXPECT_THAT(peer->at("ID3V2"), ElementsAre(version));
        }
    }
}

TEST_F(TagJobTest, OutputNamePatternMakesFoldersFromTheTag) {
    // Each "/" in the pattern starts a folder, and ":02" pads the track number, so 3 becomes "03".
    Form->OutputNameEdit.Type("{artist}/{album}/{tracknumber:02} - {title}");
    AddRow(TaggedFlac("source.flac"));
    AddRow(MakeWav("plain.wav", 2, 44100, 16, 0.05));
    Choose(Form->FlacFormatRadio);
    EXPECT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
    EXPECT_EQ(Row(1).Status, "Done") << Row(1).ErrorText;
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("The Sleepers, Guest ★/Rails/03 - 夜行列車.flac")));
    // The row without a tag gets "Unknown" for each folder, while its file name drops the empty
    // number with its separator and falls back to the row's own name.
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("Unknown/Unknown/plain.flac")));
}

TEST_F(TagJobTest, HostileRowNamesStayInsideTheOutputFolder) {
    Tags->FilenameAsTitleCheckBox.Click();
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    AddRow(MakeWav("b.wav", 2, 44100, 16, 0.05));
    AddRow(MakeWav("c.wav", 2, 44100, 16, 0.05));
    Form->ListView1.EditRowName(0, "AC/DC - Live");
    Form->ListView1.EditRowName(1, "../escaped");
    Form->ListView1.EditRowName(2, "..");
    // The name is already cleaned when the edit is made, before any conversion runs.
    EXPECT_EQ(Row(0).Name, "AC-DC - Live");
    Choose(Form->OggFormatRadio);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Row(row).Status, "Done") << Row(row).ErrorText;
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("AC-DC - Live.ogg")));
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("..-escaped.ogg")));
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("_.ogg")));
    // This is where "../escaped" would have landed, one level above the output folder.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("escaped.ogg")));
    EXPECT_EQ(ReadTags(Out("AC-DC - Live.ogg")).Value("TITLE"), "AC-DC - Live");
}

TEST_F(TagJobTest, FolderCoverAndPictureLimit) {
    // The cover gets a folder of its own, so that it lies beside bare.flac but not beside
    // large.flac.
    std::filesystem::create_directories(Dir.Path("album"));
    const std::string bare = MakeFlac("album/bare.flac", 2, 44100, 0.1);
    const std::vector<uint8_t> jpeg = PictureBytes(1500);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // conversion. The odd capitals check that the cover is found whatever its case.
    std::ofstream(Dir.Path("album/Cover.JPG"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    AddRow(bare);
    AddRow(TaggedFlac("large.flac"));
    Form->CoverFromFolderCheckBox.Click();
    // Lies between the two pictures: the folder's 1500 bytes pass, the tag's 3000 do not.
    Form->MaxPictureBytes = 2048;
    Choose(Form->OpusFormatRadio);
    ASSERT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
    ASSERT_EQ(Row(1).Status, "Done") << Row(1).ErrorText;
    const TTagModel covered = ReadTags(Out("bare.opus"));
    ASSERT_EQ(covered.Pictures.size(), 1u);
    EXPECT_EQ(covered.Pictures[0].Data, jpeg);
    EXPECT_TRUE(Row(0).Warning.empty());
    // The 3000-byte cover is over the limit: left out, and the row says so.
    EXPECT_TRUE(ReadTags(Out("large.opus")).Pictures.empty());
    // 3000 / 1024 is about 2.9, shown rounded as 3.
    EXPECT_THAT(Row(1).Warning, HasSubstr("Picture left out: 3 KiB"));
    EXPECT_TRUE(RowWarned(Row(1)));
    EXPECT_EQ(RowOutcomeText(Row(1)), Row(1).Warning);
    // Off by default: without the box a bare source stays bare.
    Form->CoverFromFolderCheckBox.Click();
    // Keeps only the bare row. Its 1500-byte cover would still pass the limit, so a missing
    // picture can only come from the cleared box.
    Form->ListView1.Rows().resize(1);
    Choose(Form->FlacFormatRadio);
    EXPECT_TRUE(ReadTags(Out("bare.flac")).Pictures.empty());
}

// An MP3's ID3v2 tag can hold a picture no FLAC block can: the FLAC file is written without it, and the row
// says so.
TEST_F(TagJobTest, APictureTheTargetCannotHoldIsLeftOutWithANote) {
    const std::string source = MakeMp3("huge.mp3", 2, 44100, 0.1);
    TTagModel tags;
    tags.Set("TITLE", "Huge");
    // 2^24 is 16,777,216 bytes, one more than the 24-bit length of a FLAC metadata block can
    // express.
    tags.Pictures.push_back(Cover(size_t{1} << 24));
    WriteTags(source, TTagFormat::Mp3, tags);
    AddRow(source);
    // The MP3 pass needs this: without it the source's picture would stay out for a reason that
    // has nothing to do with size.
    Tags->CopyFromOriginalCheckBox.Click();
    for (TRadioButton* target : {&Form->FlacFormatRadio, &Form->Mp3FormatRadio}) {
        Choose(*target);
        ASSERT_EQ(Row(0).Status, "Done") << Row(0).ErrorText;
        const bool flac = target == &Form->FlacFormatRadio;
        EXPECT_EQ(ReadTags(Out(flac ? "huge.flac" : "huge.mp3")).Pictures.size(), flac ? 0u : 1u);
        // Both passes use the same row, so the MP3 pass also proves that the warning left by the
        // FLAC pass is cleared.
        EXPECT_EQ(Row(0).Warning.starts_with("Picture left out"), flac) << Row(0).Warning;
    }
}

TEST_F(TagJobTest, RowsConvertedAtOnceEachGetTheirOwnTag) {
    // Two engines: each output's encoder tag, each route's source tag and the per-file rules follow the
    // row, never the other engine's.
    Form->FilesAtOnceBox.SetItemIndex(1);
    Form->Id3v2VersionBox.Select(1); // "2.4"
    Tags->FilenameAsTitleCheckBox.Click();
    Tags->IncrementTrackCheckBox.Click();
    // With the increment on, the four rows expect 5, 6, 7 and 8.
    Tags->TrackEdit.Type("5");
    UseTagWindow();
    const std::vector<std::string> albums{"First", "Second", "Third", "Fourth"};
    for (const std::string& album : albums) {
        TTagModel tags = SourceTag();
        tags.Set("ALBUM", album);
        // The file is named after its album, so the title taken from the file name must equal the
        // album's name.
        AddRow(TaggedFlac(album + ".flac", tags));
    }
    for (TRadioButton* target : {&Form->Mp3FormatRadio, &Form->FlacFormatRadio}) {
        const std::string extension = target == &Form->Mp3FormatRadio ? ".mp3" : ".flac";
        SCOPED_TRACE(extension);
        Choose(*target);
        EXPECT_EQ(Form->EngineCount(), 2u);
        for (int32_t row = 0; row < 4; ++row) {
            ASSERT_EQ(Row(row).Status, "Done") << Row(row).ErrorText;
            const std::string output = Out(albums[static_cast<size_t>(row)] + extension);
            const TTagModel tags = ReadTags(output);
            EXPECT_EQ(tags.Value("TITLE"), albums[static_cast<size_t>(row)]);
            // The number follows the row's place in the list, not the order of finishing, and
            // starts again at 5 for the second target.
            EXPECT_EQ(tags.Value("TRACKNUMBER"), std::to_string(5 + row));
            EXPECT_EQ(tags.Value("ENCODER"), "Quillaphonetix");
            if (extension == ".flac") {
                // Checked for FLAC only, because the MP3 target does not take the source's album
                // unless Copy from original is on.
                EXPECT_EQ(tags.Value("ALBUM"), albums[static_cast<size_t>(row)]);
                continue;
            }
            const std::vector<uint8_t> bytes = FileBytes(output);
            ASSERT_GT(bytes.size(), 128u);
            // The byte after "ID3" is the major version, 4 for the "2.4" chosen above.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("ID3\x04"));
            TID3v1Tag id3v1;
            ASSERT_TRUE(id3v1.ReadFileInfo(output));
            EXPECT_EQ(id3v1.SongName(), albums[static_cast<size_t>(row)]);
            EXPECT_EQ(id3v1.AlbumTrack(), 5 + row);
        }
    }
}

// A failed tag write fails its row, named by its final name rather than the temporary one.
TEST_F(TagJobTest, ATagWriteFailureFailsTheRowUnderItsFinalName) {
    AddRow(MakeWav("a.wav", 2, 44100, 16, 0.05));
    // Calls the form directly with a made-up error, so no write has to fail. The last two
    // arguments are the temporary path found in the message and the final path that must replace
    // it.
    Form->ShowRowTagOutcome(0, {"Cannot write the tags of \"/o/.a.flac.1.part\". No room.", {}},
                            "/o/.a.flac.1.part", "/o/a.flac");
    EXPECT_EQ(Row(0).Status, "Failed");
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_EQ(Row(0).ErrorText, "Cannot write the tags of \"/o/a.flac\". No room.");
}

TEST(RowTagWrite, FailuresAndFilesThatCannotHoldTags) {
    TScratchDir dir;
    TRowTags tags;
    tags.Tags.Set("TITLE", "x");
    tags.Format = TTagFormat::Flac;
    // 64 spaces lack the "fLaC" marker, so the file cannot be taken for FLAC.
    const std::string junk = dir.Write("junk.flac", std::vector<uint8_t>(64, 0x20));
    EXPECT_THAT(WriteRowTags(junk, tags).Error, HasSubstr("Cannot write the tags of \"" + junk + "\"."));
    // A device is written as it is.
    EXPECT_EQ(WriteRowTags("/dev/null", tags).Error, "");
    // An RF64 file keeps its audio, with a note instead of tags.
    std::vector<uint8_t> rf64(64, 0);
    // Only the first four bytes identify the file; the rest stays zero.
    std::copy_n("RF64", 4, rf64.begin());
    const std::string big = dir.Write("big.wav", rf64);
    // The format is still FLAC from the checks above and must match the file now being written.
    tags.Format = TTagFormat::Wav;
    const TRowTagOutcome outcome = WriteRowTags(big, tags);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Notes.size(), 1u);
    // Byte equality shows that the file was left alone, not rewritten.
    EXPECT_EQ(FileBytes(big), rf64);
}

} // namespace
