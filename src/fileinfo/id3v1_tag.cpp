#include "fileinfo/id3v1_tag.h"

#include "fileinfo/id3v1_genres.h"
#include "platform/byte_fields.h"
#include "platform/latin1_text.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int32_t TagBytes = 128;

// Programs that write UTF-8 into the tag cut it at the field's size, possibly inside a character: the text
// is UTF-8 when it reads as such after at most one cut character is dropped.
std::optional<std::string> Utf8Text(std::string_view Text) {
    for (size_t dropped = 0; dropped < 4 && dropped <= Text.size(); ++dropped) {
        const std::string_view kept = Text.substr(0, Text.size() - dropped);
        const std::string_view cut = Text.substr(kept.size());
        const bool cutIsPartial = std::all_of(cut.begin(), cut.end(), [](char C) { return (C & 0x80) != 0; });
        const bool hasNonAscii =
            std::any_of(kept.begin(), kept.end(), [](char C) { return (C & 0x80) != 0; });
        if (cutIsPartial && hasNonAscii && IsUtf8(kept))
            return std::string(kept);
    }
    return std::nullopt;
}

// A fixed-size text field: ends at its first zero byte; trailing spaces are padding. Latin-1 unless the bytes
// are UTF-8 with characters beyond ASCII.
std::string TextField(const uint8_t* Field, size_t Size) {
    size_t length = 0;
    while (length < Size && Field[length] != 0)
        ++length;
    while (length > 0 && Field[length - 1] == ' ')
        --length;
    const std::string_view text(reinterpret_cast<const char*>(Field), length);
    return Utf8Text(text).value_or(Latin1ToUtf8(text));
}

} // namespace

bool TID3v1Tag::ReadFileInfo(const std::string& FileName) {
    *this = TID3v1Tag();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    if (fileSize < TagBytes)
        return false;
    std::array<uint8_t, TagBytes> tag{};
    file.Seek(fileSize - TagBytes, TSeekOrigin::soBeginning);
    if (file.Read(tag.data(), TagBytes) != TagBytes || !HasBytes(tag.data(), "TAG", 3))
        return false;
    FHasTag = true;
    FSongName = TextField(&tag[3], 30);
    FArtist = TextField(&tag[33], 30);
    FAlbum = TextField(&tag[63], 30);
    FYear = TextField(&tag[93], 4);
    // Version 1.1: a zero byte ends a 28-byte comment and the next byte is the track.
    const bool hasTrack = tag[125] == 0 && tag[126] != 0;
    FComment = TextField(&tag[97], hasTrack ? 28 : 30);
    FAlbumTrack = hasTrack ? tag[126] : 0;
    FGenre = ID3v1GenreName(tag[127]);
    return true;
}
