// Sources tagged by other programs (mutagen's ID3v2.3, ID3v2.4 and APEv2, ffmpeg, metaflac), read by the
// program's reader: the tag that comes first wins, and later ones only fill what it lacks.
#include "tag_files.h"

#include "fileinfo/tag_reader.h"
#include "lame_mp3.h"
#include "support/encoder_programs.h"
#include "support/external_program.h"
#include "support/id3_images.h"
#include "support/pcm_bytes.h"
#include "support/test_signals.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

namespace {

// sys.argv[1] is the file; sys.argv[2] the cover picture.
const char* const Id3Script = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TPE2, TALB, TDRC, TRCK, TPOS, TCOM, COMM, TXXX, APIC, UFID, TSSE
tags = ID3()
tags.add(TIT2(encoding=3, text='日本語 ★'))
tags.add(TPE1(encoding=3, text=['Артист', 'Second Artist']))
tags.add(TPE2(encoding=3, text='Various Artists'))
tags.add(TALB(encoding=3, text='An album name longer than thirty characters'))
tags.add(TDRC(encoding=3, text='2019'))
tags.add(TRCK(encoding=3, text='3/12'))
tags.add(TPOS(encoding=3, text='2/2'))
tags.add(TCOM(encoding=3, text='Composer'))
tags.add(TSSE(encoding=3, text='Lavf'))
tags.add(COMM(encoding=3, lang='eng', desc='', text='A comment'))
tags.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text='-6.50 dB'))
tags.add(TXXX(encoding=3, desc='MusicBrainz Album Id', text='2c8a7a1e-6b4f-4d2f-9f0e-1c3a5b7d9e11'))
tags.add(UFID(owner='http://musicbrainz.org', data=b'4e0d8649-1f89-44f3-91af-4c0dbee81f28'))
tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='Front', data=open(sys.argv[2], 'rb').read()))
tags.save(sys.argv[1], v1=0, v2_version=int(sys.argv[3]))
)PY";

// The cover item is a file name, a zero byte and then the image, and the name comes back as the
// picture's description. Neither a comment nor a genre is set, which leaves both to the ID3v1 tag.
// The script reads two arguments and ignores a third.
const char* const ApeScript = R"PY(
import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
tags = APEv2()
tags['Title'] = '日本語 ★'
tags['Artist'] = ['Артист', 'Second Artist']
tags['Album'] = 'APE album'
tags['Track'] = '3/12'
tags['Year'] = '2019'
tags['REPLAYGAIN_TRACK_GAIN'] = '-6.50 dB'
tags['Cover Art (Front)'] = APEValue(b'cover.jpg\x00' + open(sys.argv[2], 'rb').read(), BINARY)
tags.save(sys.argv[1])
)PY";

// An MP3 made by LAME, tagged by the script, then ending with an ID3v1 tag whose genre and comment the
// script's tag lacks.
std::string TaggedMp3(const TScratchDir& Dir, const std::string& Script, const std::string& Version) {
    // Made without an ID3v1 tag, so that the script tags plain audio and the ID3v1 tag can be
    // added after whatever it wrote.
    const std::string path = Dir.Write("source.mp3", LameMp3(SineFrames(11025, 2, 44100, 440), {}));
    const std::string cover = Dir.Write("cover.jpg", CoverJpeg());
    const std::string python = MutagenPython();
    // A missing interpreter and a failing script both give an empty path, on which the callers
    // skip.
    if (python.empty() || RunProgram({python, "-c", Script, path, cover, Version}) != 0)
        return {};
    std::vector<uint8_t> bytes = FileBytes(path);
    const std::vector<uint8_t> id3v1 = EncoderId3v1Tag();
    // Appended last because ID3v1 is found at the very end of the file; an APEv2 tag from the
    // script then lies between the audio and it.
    bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
    return Dir.Write("source.mp3", bytes);
}

TEST(TagSources, Id3v2FirstThenId3v1ForWhatItLacks) {
    // The version is handed to the script, which passes it to mutagen as the ID3v2 version to
    // save.
    for (const std::string version : {"3", "4"}) {
        SCOPED_TRACE("ID3v2." + version);
        TScratchDir dir;
        if (CoverJpeg().empty())
            GTEST_SKIP() << "ffmpeg is not installed";
        const std::string path = TaggedMp3(dir, Id3Script, version);
        if (path.empty())
            GTEST_SKIP() << "mutagen is not installed";
        const TTagModel tags = ReadTags(path);
        // The ID3v1 tag has a title, artist, album, year and track of its own, and none of them
        // may replace or join the values read from ID3v2.
        EXPECT_EQ(tags.Value("TITLE"), "日本語 ★");
        // mutagen joins the values of a version 2.3 frame with "/".
        const std::vector<std::string> artists = version == "4"
                                                     ? std::vector<std::string>{"Артист", "Second Artist"}
                                                     : std::vector<std::string>{"Артист/Second Artist"};
        EXPECT_EQ(tags.Values("ARTIST"), artists);
        EXPECT_EQ(tags.Value("ALBUMARTIST"), "Various Artists");
        EXPECT_EQ(tags.Value("ALBUM"), "An album name longer than thirty characters");
        // The ID3v1 tag says 2021, so this shows which tag won.
        EXPECT_EQ(tags.Value("DATE"), "2019");
        // The script stores "3/12" and "2/2"; the reader splits each into a number and a total.
        EXPECT_EQ(tags.Value("TRACKNUMBER"), "3");
        EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
        EXPECT_EQ(tags.Value("DISCNUMBER"), "2");
        EXPECT_EQ(tags.Value("DISCTOTAL"), "2");
        EXPECT_EQ(tags.Value("COMPOSER"), "Composer");
        EXPECT_EQ(tags.Value("ENCODER"), "Lavf");
        // Compares the whole list, so the ID3v1 comment may not be added as a second value either.
        EXPECT_EQ(tags.Values("COMMENT"), std::vector<std::string>{"A comment"});
        EXPECT_EQ(tags.Value("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
        // The album id is stored in a TXXX frame described as "MusicBrainz Album Id", and the
        // track id in a UFID frame; the reader maps both to the keys used here.
        EXPECT_EQ(tags.Value("MUSICBRAINZ_ALBUMID"), "2c8a7a1e-6b4f-4d2f-9f0e-1c3a5b7d9e11");
        EXPECT_EQ(tags.Value("MUSICBRAINZ_TRACKID"), "4e0d8649-1f89-44f3-91af-4c0dbee81f28");
        // Only the ID3v1 tag has a genre: the program's list names number 17.
        EXPECT_EQ(tags.Value("GENRE"), "Rock");
        // Stops the test before the index below if there is no picture.
        ASSERT_EQ(tags.Pictures.size(), 1u);
        EXPECT_EQ(tags.Pictures[0], (TTagPicture{3, "image/jpeg", "Front", CoverJpeg()}));
    }
}

// An ID3v2.3 tag with one TCON frame of Text (ISO 8859-1), in front of the MP3 fixture.
std::string Mp3WithGenreFrame(const TScratchDir& Dir, const std::string& Text) {
    // The frame's content is one encoding byte and the text, so "(40)" gives 1 + 4 = 5.
    const uint32_t frame = static_cast<uint32_t>(1 + Text.size());
    // A ten-byte tag header, a ten-byte frame header and the encoding byte. The tag size leaves
    // out its own header, so "(40)" gives 10 + 5 = 15. Sizes in the tag header use seven bits per
    // byte, and just the last byte is filled here, so the text may be at most 116 characters long.
    std::vector<uint8_t> tag{'I', 'D',
                             '3', 3,
                             0,   0,
                             0,   0,
                             0,   static_cast<uint8_t>(10 + frame),
                             'T', 'C',
                             'O', 'N',
                             0,   0,
                             0,   static_cast<uint8_t>(frame),
                             0,   0,
                             0};
    tag.insert(tag.end(), Text.begin(), Text.end());
    // No ID3v1 tag is added, so the genre can come from nowhere but the frame.
    const std::vector<uint8_t> audio = LameMp3(SineFrames(4410, 2, 44100, 440), {});
    tag.insert(tag.end(), audio.begin(), audio.end());
    return Dir.Write("genre.mp3", tag);
}

TEST(TagSources, Id3v2GenreNumbersNamedFromTheProgramsList) {
    // A number in parentheses, a bare number and plain text, which is returned as it is. The names
    // have to match the program's list letter for letter, so correcting a spelling here would
    // break the test.
    const std::pair<const char*, const char*> cases[] = {
        {"(40)", "AlternRock"}, {"67", "Psychadelic"}, {"Chiptune", "Chiptune"}};
    for (const auto& [stored, read] : cases) {
        TScratchDir dir;
        EXPECT_EQ(ReadTags(Mp3WithGenreFrame(dir, stored)).Values("GENRE"), std::vector<std::string>{read})
            << stored;
    }
}

// The fields and the cover ApeScript writes, in any file that holds an APEv2 tag.
void ExpectApeScriptTags(const TTagModel& Tags) {
    EXPECT_EQ(Tags.Value("TITLE"), "日本語 ★");
    EXPECT_EQ(Tags.Values("ARTIST"), (std::vector<std::string>{"Артист", "Second Artist"}));
    EXPECT_EQ(Tags.Value("ALBUM"), "APE album");
    EXPECT_EQ(Tags.Value("TRACKNUMBER"), "3");
    EXPECT_EQ(Tags.Value("TRACKTOTAL"), "12");
    EXPECT_EQ(Tags.Value("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
    // A failed ASSERT leaves this helper and not the test that called it, so the caller's later
    // checks still run.
    ASSERT_EQ(Tags.Pictures.size(), 1u);
    EXPECT_EQ(Tags.Pictures[0], (TTagPicture{3, "image/jpeg", "cover.jpg", CoverJpeg()}));
}

TEST(TagSources, ApeTagBeforeId3v1) {
    TScratchDir dir;
    if (CoverJpeg().empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The script ignores its third argument, so the version is left empty.
    const std::string path = TaggedMp3(dir, ApeScript, "");
    if (path.empty())
        GTEST_SKIP() << "mutagen is not installed";
    const TTagModel tags = ReadTags(path);
    ExpectApeScriptTags(tags);
    // The APEv2 tag's Year is read as DATE and wins over 2021 in the ID3v1 tag.
    EXPECT_EQ(tags.Value("DATE"), "2019");
    // The script sets neither of these two fields, so they have to come from the ID3v1 tag behind
    // the APEv2 one.
    EXPECT_EQ(tags.Value("COMMENT"), "Comment");
    EXPECT_EQ(tags.Value("GENRE"), "Rock");
}

// Musepack and Monkey's Audio files, which ffmpeg cannot write, made by their own encoders and given an
// APEv2 tag by mutagen.
TEST(TagSources, ApeTagOfMusepackAndMonkeysAudio) {
    // The passes differ in nothing but the file name, so its extension is what tells the two
    // formats apart.
    for (const std::string name : {"source.mpc", "source.ape"}) {
        SCOPED_TRACE(name);
        TScratchDir dir;
        const std::string python = MutagenPython();
        if (CoverJpeg().empty() || python.empty())
            GTEST_SKIP() << "ffmpeg or mutagen is not installed";
        // Half a second of 16-bit stereo as input for the encoders.
        const std::string wav = dir.Write("source.wav", TWavImage()
                                                            .Format(PcmFormat(2, 44100, 16))
                                                            .Data(PcmBytes(SineFrames(22050, 2, 44100, 440)))
                                                            .Bytes());
        const std::string path = dir.Path(name);
        // Unlike a missing ffmpeg or mutagen, an encoder that does not deliver fails the test.
        ASSERT_TRUE(EncodeWithProgram(wav, {}, path));
        const std::string cover = dir.Write("cover.jpg", CoverJpeg());
        ASSERT_EQ(RunProgram({python, "-c", ApeScript, path, cover}), 0);
        ExpectApeScriptTags(ReadTags(path));
    }
}

// One container that ffmpeg writes, with the codec for it. MuxerOptions defaults to empty, so most
// rows leave it out.
struct TFfmpegSource {
    const char* Name;
    const char* Extension;
    const char* Codec;
    // Whether the container keeps the track total and disc number ffmpeg is given.
    bool KeepsTotals;
    std::vector<std::string> MuxerOptions = {};
};

class TagSourcesFromFfmpeg : public ::testing::TestWithParam<TFfmpegSource> {};

TEST_P(TagSourcesFromFfmpeg, CommonFieldsRead) {
    const TFfmpegSource& source = GetParam();
    TScratchDir dir;
    const std::string path = dir.Path(std::string("source") + source.Extension);
    std::vector<std::string> arguments{
        "-f",        "lavfi",          "-i",        "sine=duration=0.3", "-c:a",      source.Codec,
        "-metadata", "title=日本語 ★", "-metadata", "artist=Артист",     "-metadata", "album=Album ✓",
        "-metadata", "date=2019",      "-metadata", "track=3/12",        "-metadata", "disc=1/2",
        "-metadata", "genre=Chiptune", "-metadata", "comment=A comment"};
    // ffmpeg applies options to the next file named on its command line, so the muxer options have
    // to stand before the output path, which is added last.
    arguments.insert(arguments.end(), source.MuxerOptions.begin(), source.MuxerOptions.end());
    arguments.push_back(path);
    if (!RunFfmpeg(arguments))
        GTEST_SKIP() << "ffmpeg is not installed";
    const TTagModel tags = ReadTags(path);
    EXPECT_EQ(tags.Value("TITLE"), "日本語 ★");
    EXPECT_EQ(tags.Value("ARTIST"), "Артист");
    EXPECT_EQ(tags.Value("ALBUM"), "Album ✓");
    EXPECT_EQ(tags.Value("DATE"), "2019");
    EXPECT_EQ(tags.Value("TRACKNUMBER"), "3");
    EXPECT_EQ(tags.Value("GENRE"), "Chiptune");
    EXPECT_EQ(tags.Value("COMMENT"), "A comment");
    // For containers without totals the three fields are left unchecked, not expected to be
    // absent. The plain track number is still required above.
    if (source.KeepsTotals) {
        EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
        EXPECT_EQ(tags.Value("DISCNUMBER"), "1");
        EXPECT_EQ(tags.Value("DISCTOTAL"), "2");
    }
}

// ffmpeg writes an ID3v2 tag into AIFF only when asked, hence the extra option in that row.
INSTANTIATE_TEST_SUITE_P(
    Formats, TagSourcesFromFfmpeg,
    ::testing::Values(TFfmpegSource{"Mp3", ".mp3", "libmp3lame", true},
                      TFfmpegSource{"OggVorbis", ".ogg", "libvorbis", true},
                      TFfmpegSource{"Opus", ".opus", "libopus", true},
                      TFfmpegSource{"Flac", ".flac", "flac", true},
                      TFfmpegSource{"Wav", ".wav", "pcm_s16le", false},
                      TFfmpegSource{"M4a", ".m4a", "aac", true}, TFfmpegSource{"Wma", ".wma", "wmav2", false},
                      TFfmpegSource{"WavPack", ".wv", "wavpack", true},
                      TFfmpegSource{"Aiff", ".aiff", "pcm_s16be", true, {"-write_id3v2", "1"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TagSources, MetaflacPictureAndComments) {
    TScratchDir dir;
    const std::string metaflac = FindProgram("metaflac");
    const std::string path = UntaggedAudio(dir, "source", TTagFormat::Flac);
    if (metaflac.empty() || path.empty() || CoverJpeg().empty())
        GTEST_SKIP() << "metaflac or ffmpeg is not installed";
    const std::string cover = dir.Write("cover.jpg", CoverJpeg());
    // The picture is given as type, MIME type, description, dimensions and file; the dimensions
    // are left empty for metaflac to work out. Repeating ARTIST adds a second value, and "3/12" is
    // stored unsplit, so the split checked below is the reader's work.
    ASSERT_EQ(RunProgram({metaflac, "--set-tag=TITLE=日本語", "--set-tag=ARTIST=One", "--set-tag=ARTIST=Two",
                          "--set-tag=TRACKNUMBER=3/12", "--import-picture-from=3|image/jpeg|Front||" + cover,
                          path}),
              0);
    const TTagModel tags = ReadTags(path);
    EXPECT_EQ(tags.Value("TITLE"), "日本語");
    EXPECT_EQ(tags.Values("ARTIST"), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(tags.Value("TRACKNUMBER"), "3");
    EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
    ASSERT_EQ(tags.Pictures.size(), 1u);
    EXPECT_EQ(tags.Pictures[0], (TTagPicture{3, "image/jpeg", "Front", CoverJpeg()}));
}

TEST(TagSources, NoTagUnknownOrDamagedGivesNoData) {
    TScratchDir dir;
    // 0x84 marks the last metadata block, of the comment type, and the next three bytes claim a
    // length of 16777215 although three bytes follow. The reader has to notice that the block runs
    // past the end of the file.
    std::vector<uint8_t> damagedFlac{'f', 'L', 'a', 'C', 0x84, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    // The other files are an empty one, bytes with no known signature, an Ogg page cut after 6 of
    // its 27 header bytes, and a RIFF header that claims the largest size and holds no chunks.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files{
        {"empty.mp3", {}},
        {"noise.bin", std::vector<uint8_t>(3000, 0x55)},
        {"damaged.flac", damagedFlac},
        {"cut.ogg", {'O', 'g', 'g', 'S', 0, 2}},
        {"riff.wav", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Damage is not an error to the caller: the reader returns an empty model and does not
        // throw.
        EXPECT_TRUE(ReadTags(dir.Write(name, bytes)).IsEmpty());
    }
    // A file that cannot be opened is reported by an exception, so it cannot be mistaken for one
    // without tags.
    EXPECT_THROW(ReadTags(dir.Path("missing.mp3")), EFOpenError);
}

} // namespace

namespace {

TEST(TagSources, WavId3ChunkFirstThenInfo) {
    // The chunk sizes are little-endian: INAM holds the 4 bytes "Info", and IART holds 2 bytes,
    // "M" and a closing zero that must not reach the value.
    const std::vector<uint8_t> info{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0,   'I',
                                    'n', 'f', 'o', 'I', 'A', 'R', 'T', 2,   0, 0, 0, 'M', 0};
    TScratchDir dir;
    const std::string path = dir.Write("a.wav", TWavImage()
                                                    .Format(PcmFormat(1, 8000, 8))
                                                    .Data({1, 2, 3, 4})
                                                    .Chunk("id3 ", ID3v2TagImage(64))
                                                    .Chunk("LIST", info)
                                                    .Bytes());
    const TTagModel tags = ReadTags(path);
    // Both chunks have a title, and the one from the ID3v2 tag wins over "Info"; the artist is
    // filled in from the INFO list. Comparing the whole map also rules out extra fields.
    EXPECT_EQ(FieldMap(tags), (TPeerTags{{"TITLE", {"Fixture"}}, {"ARTIST", {"M"}}}));
}

} // namespace
