// TVorbisCommentTag: the seven tag fields of a FLAC, Ogg Opus or Ogg Vorbis file's Vorbis comments (title,
// artist, album, date, track number, genre, comment), read from the headers without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TVorbisCommentTag {
public:
    TVorbisCommentTag() = default;

    // True when the file carries a comment block; without one every field is empty.
    // Raises EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);
    // The fields from a comment block's bytes (vendor string, count, lines); false when they are cut short.
    bool ReadComments(const uint8_t* Bytes, size_t Length);

    bool HasTag() const { return FHasTag; }
    // The first value of each field as stored (UTF-8); names match in any case. COMMENT falls back to
    // DESCRIPTION.
    const std::string& Title() const { return FTitle; }
    const std::string& Artist() const { return FArtist; }
    const std::string& Album() const { return FAlbum; }
    const std::string& Date() const { return FDate; }
    const std::string& TrackNumber() const { return FTrackNumber; }
    const std::string& Genre() const { return FGenre; }
    const std::string& Comment() const { return FComment; }

private:
    bool FHasTag = false;
    std::string FTitle;
    std::string FArtist;
    std::string FAlbum;
    std::string FDate;
    std::string FTrackNumber;
    std::string FGenre;
    std::string FComment;
};
