// TID3v1Tag: the ID3 version 1 tag in the last 128 bytes of an MP3 file, with the version 1.1 album track
// number and the genre as its name in the program's genre list.
#pragma once

#include <cstdint>
#include <string>

class TID3v1Tag {
public:
    TID3v1Tag() = default;

    // True when the file ends with a tag; without one every text is empty and the track 0.
    // Raises EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);

    bool HasTag() const { return FHasTag; }
    // Texts as stored up to the first zero byte, without trailing spaces, in UTF-8: bytes that are UTF-8 with
    // characters beyond ASCII are taken as they are (a character cut at the field's end dropped), any other
    // bytes are read as ISO 8859-1.
    const std::string& SongName() const { return FSongName; }
    const std::string& Artist() const { return FArtist; }
    const std::string& Album() const { return FAlbum; }
    const std::string& Year() const { return FYear; }
    // 30 bytes, or 28 when the tag carries an album track number.
    const std::string& Comment() const { return FComment; }
    // 1 to 255 from a version 1.1 tag, otherwise 0.
    uint8_t AlbumTrack() const { return FAlbumTrack; }
    // The genre's name; empty when the number is not in the list (255 is "none").
    const std::string& Genre() const { return FGenre; }

private:
    bool FHasTag = false;
    std::string FSongName;
    std::string FArtist;
    std::string FAlbum;
    std::string FYear;
    std::string FComment;
    uint8_t FAlbumTrack = 0;
    std::string FGenre;
};
