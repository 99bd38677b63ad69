/*
 * Checks the reader of the 128-byte ID3v1 tag at the end of an MP3 file, and the genre list it
 * takes its names from. Most tests append a tag image to a short encoded tone, write it to a
 * scratch folder and compare the texts read back, which come out as UTF-8. A reader object may be
 * used again, and each read has to replace what the one before left behind. A file without a tag
 * gives false, while a missing file raises EFOpenError.
 */
#include "fileinfo/id3v1_genres.h"
#include "fileinfo/id3v1_tag.h"

#include "lame_mp3.h"
#include "platform/exceptions.h"
#include "support/id3_images.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

namespace {

// The tag goes at the very end, where the reader looks for it. The audio is a quarter of a second
// of stereo tone, and an empty Tag leaves a plain MP3.
std::vector<uint8_t> AudioWithTag(const std::vector<uint8_t>& Tag) {
    std::vector<uint8_t> file = LameMp3(SineFrames(11025, 2, 44100, 440), {});
    file.insert(file.end(), Tag.begin(), Tag.end());
    return file;
}

TEST(ID3v1Tag, Version11TagWithTrack) {
    TScratchDir dir;
    TID3v1Tag tag;
    ASSERT_TRUE(tag.ReadFileInfo(
        dir.Write("a.mp3", AudioWithTag(ID3v1TagImage({.SongName = "Song",
                                                       .Artist = "Artist",
                                                       .Album = "Album",
                                                       .Year = "1997",
                                                       .Comment = "A comment of 28 bytes exactly",
                                                       .Track = 7,
                                                       .Genre = 40})))));
    EXPECT_TRUE(tag.HasTag());
    EXPECT_EQ(tag.SongName(), "Song");
    EXPECT_EQ(tag.Artist(), "Artist");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "1997");
    // The text given is 29 bytes long despite its wording. A tag with a track has room for 28,
    // since a zero byte and the track number take the last two, so the final "y" is lost.
    EXPECT_EQ(tag.Comment(), "A comment of 28 bytes exactl");
    EXPECT_EQ(tag.AlbumTrack(), 7);
    EXPECT_EQ(tag.Genre(), "AlternRock");
}

// Without the zero byte at 125 the last two bytes belong to a 30-byte comment and there is no track.
TEST(ID3v1Tag, Version10TagHasA30ByteCommentAndNoTrack) {
    TScratchDir dir;
    TID3v1Tag tag;
    ASSERT_TRUE(tag.ReadFileInfo(dir.Write(
        "a.mp3", AudioWithTag(ID3v1TagImage({.Comment = "Thirty bytes of comment, full!", .Genre = 67})))));
    // All 30 bytes are text, so byte 125 holds an "l" and not zero. Reading the last byte as a
    // track would yield the code of "!" and shorten the comment.
    EXPECT_EQ(tag.Comment(), "Thirty bytes of comment, full!");
    EXPECT_EQ(tag.AlbumTrack(), 0);
    EXPECT_EQ(tag.Genre(), "Psychadelic");
    EXPECT_EQ(tag.SongName(), "");
}

// Texts as stored: the year is text, inner and leading spaces stay, trailing padding goes, and bytes above
// 127 are ISO 8859-1 characters.
TEST(ID3v1Tag, TextsAsStored) {
    TScratchDir dir;
    TID3v1Tag tag;
    // The comment is built with an explicit length of 11 because a plain literal would end at its
    // zero byte, and "hidden" would never reach the tag.
    ASSERT_TRUE(tag.ReadFileInfo(
        dir.Write("a.mp3", AudioWithTag(ID3v1TagImage({.SongName = " Two  words   ",
                                                       .Artist = "Caf\xE9",
                                                       .Album = std::string(30, 'z'),
                                                       .Year = "199x",
                                                       .Comment = std::string("ends\0hidden", 11),
                                                       .Genre = 0})))));
    EXPECT_EQ(tag.SongName(), " Two  words");
    EXPECT_EQ(tag.Artist(), "Caf\xC3\xA9");
    // A full field has no terminator, so the reader must stop at 30 bytes and not run on into the
    // year.
    EXPECT_EQ(tag.Album(), std::string(30, 'z'));
    EXPECT_EQ(tag.Year(), "199x");
    EXPECT_EQ(tag.Comment(), "ends");
    EXPECT_EQ(tag.Genre(), "Blues");
}

TEST(ID3v1Tag, GenreOutsideTheListHasNoName) {
    TScratchDir dir;
    // The named genres are 0 to 125, so 126 is the first number without a name. An unknown genre
    // does not spoil the tag; the song name is still read.
    for (const uint8_t genre : {uint8_t{126}, uint8_t{200}, uint8_t{255}}) {
        TID3v1Tag tag;
        ASSERT_TRUE(tag.ReadFileInfo(
            dir.Write("a.mp3", AudioWithTag(ID3v1TagImage({.SongName = "x", .Genre = genre})))));
        EXPECT_EQ(tag.Genre(), "") << int{genre};
        EXPECT_EQ(tag.SongName(), "x");
    }
}

// No tag: empty texts and track 0, also when the reader held another file's tag before.
TEST(ID3v1Tag, FilesWithoutTag) {
    std::vector<uint8_t> lowerCase = ID3v1TagImage({.SongName = "x"});
    lowerCase[0] = 't';
    std::vector<uint8_t> notAtTheEnd = ID3v1TagImage({.SongName = "x"});
    // One extra byte moves the mark away from 128 bytes before the end, so the tag no longer
    // counts.
    notAtTheEnd.push_back(0);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"Untagged", AudioWithTag({})},
        {"LowerCaseMark", AudioWithTag(lowerCase)},
        {"TagNotAtTheEnd", AudioWithTag(notAtTheEnd)},
        {"ShorterThanATag", {'T', 'A', 'G', 'x'}},
        {"Empty", {}},
    };
    TScratchDir dir;
    const std::string tagged =
        dir.Write("tagged.mp3", AudioWithTag(ID3v1TagImage({.SongName = "Old", .Track = 3, .Genre = 1})));
    for (const auto& [name, bytes] : files) {
        TID3v1Tag tag;
        // Filling the object from a tagged file first makes the empty values below meaningful: a
        // reader that returned early without clearing would still hold "Old", track 3 and genre 1.
        ASSERT_TRUE(tag.ReadFileInfo(tagged));
        EXPECT_FALSE(tag.ReadFileInfo(dir.Write("plain.mp3", bytes))) << name;
        EXPECT_FALSE(tag.HasTag()) << name;
        EXPECT_EQ(tag.SongName(), "") << name;
        EXPECT_EQ(tag.Artist(), "") << name;
        EXPECT_EQ(tag.Album(), "") << name;
        EXPECT_EQ(tag.Year(), "") << name;
        EXPECT_EQ(tag.Comment(), "") << name;
        EXPECT_EQ(tag.AlbumTrack(), 0) << name;
        EXPECT_EQ(tag.Genre(), "") << name;
    }
}

TEST(ID3v1Tag, MissingFileRaisesTheOpenError) {
    TScratchDir dir;
    TID3v1Tag tag;
    EXPECT_THROW(tag.ReadFileInfo(dir.Path("missing.mp3")), EFOpenError);
}

TEST(ID3v1Genres, ListInThisProgramsSpellings) {
    // The tests for unknown genres rely on this size, since they take 126 as the first number
    // outside the list.
    ASSERT_EQ(ID3v1Genres.size(), 126u);
    const std::vector<std::pair<int32_t, std::string>> spellings = {
        {0, "Blues"},        {20, "Alternative"}, {40, "AlternRock"},  {67, "Psychadelic"},
        {78, "Rock & Roll"}, {79, "Hard Rock"},   {80, "Folk"},        {93, "Psychedelic Rock"},
        {123, "A capella"},  {124, "Euro-House"}, {125, "Dance Hall"},
    };
    for (const auto& [number, name] : spellings) {
        // Each pair is checked in both directions, so changing a spelling would break both the
        // name shown and the lookup by name.
        EXPECT_EQ(ID3v1GenreName(number), name);
        EXPECT_EQ(ID3v1GenreNumber(name), number);
    }
    // Every name is there once, so a name leads back to its number.
    for (int32_t number = 0; number < ID3v1GenreCount; ++number)
        EXPECT_EQ(ID3v1GenreNumber(ID3v1GenreName(number)), number) << number;
}

TEST(ID3v1Genres, LookupsOutsideTheList) {
    EXPECT_EQ(ID3v1GenreName(-1), "");
    EXPECT_EQ(ID3v1GenreName(126), "");
    EXPECT_EQ(ID3v1GenreName(255), "");
    // A name must match exactly: other case, a trailing space or another common spelling gives -1,
    // which cannot be mistaken for a genre because 0 is "Blues".
    for (const char* name :
         {"", "blues", "Blues ", "Alternative Rock", "Psychedelic", "A Cappella", "Synthpop"})
        EXPECT_EQ(ID3v1GenreNumber(name), -1) << name;
}

} // namespace

namespace {

// Repeats a whole string, which the fill constructor of std::string cannot do: it takes one char,
// and "é" is two bytes in UTF-8. A Count of 0 gives an empty string.
std::string Repeated(const std::string& Text, int Count) {
    std::string repeated;
    for (int i = 0; i < Count; ++i)
        repeated += Text;
    return repeated;
}

// ffmpeg writes UTF-8 into the fields, older programs Latin-1: UTF-8 with characters beyond ASCII reads as
// UTF-8, anything else as Latin-1.
TEST(ID3v1Tag, TextsAreUtf8WhenTheyReadAsSuchElseLatin1) {
    // Each pair is the stored bytes and the text expected back. In the cut case "a" and 15 times
    // "é" are 31 bytes, so the field keeps "a", 14 whole characters and one leading byte, which is
    // dropped. The same kind of lone byte ends "Stra\xDF", but no UTF-8 comes before it, so it is
    // read as "ß".
    const std::pair<std::string, std::string> cases[] = {
        {"日本語 ★", "日本語 ★"},
        {"Caf\xE9 cr\xE8me", "Café crème"},
        {"Plain", "Plain"},
        // 1 + 15 two-byte characters cut at 30 bytes: the half character is dropped.
        {"a" + Repeated("é", 15), "a" + Repeated("é", 14)},
        // Latin-1 ending in a byte that could start a UTF-8 character, with no UTF-8 before it.
        {"Stra\xDF", "Straß"},
    };
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(read);
        TScratchDir dir;
        TID3v1Tag tag;
        ASSERT_TRUE(tag.ReadFileInfo(dir.Write("a.mp3", AudioWithTag(ID3v1TagImage({.SongName = stored})))));
        EXPECT_EQ(tag.SongName(), read);
    }
}

} // namespace
