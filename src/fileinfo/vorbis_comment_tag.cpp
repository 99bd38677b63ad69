/*
 * Reads the common fields of a Vorbis comment without TagLib, from FLAC, Ogg Vorbis and Opus
 * files. ReadFileInfo skips a leading tag, tells the container by its first four bytes and finds
 * the comment data: a metadata block in FLAC, the second packet in Ogg. ReadComments then parses
 * the layout they share. Both reset the object first, so a failed read leaves no fields of an
 * earlier file.
 */
#include "fileinfo/vorbis_comment_tag.h"

#include "fileinfo/leading_tag.h"
#include "fileinfo/ogg_pages.h"
#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

// More than any tag text needs; cover pictures stored as comments beyond it are not read.
constexpr size_t MaxCommentBytes = 1 << 20;
// The metadata block type, compared with the low seven bits of a block's first byte.
constexpr int32_t FlacVorbisComment = 4;
// A FLAC file has a handful of metadata blocks; a long run of them is damage.
constexpr int32_t MaxFlacBlocks = 1024;

// Name must be in upper case, as only the characters of Line are converted. Testing the length
// first keeps Line[i] within the text before the equals sign: "Title=Abc" has Equals 5 and matches
// "TITLE".
bool NameIs(const std::string& Line, size_t Equals, const char* Name) {
    const size_t length = std::char_traits<char>::length(Name);
    if (Equals != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(Line[i])) != Name[i])
            return false;
    return true;
}

// The comment block of the FLAC file from Offset (just after "fLaC"), empty when it has none.
std::vector<uint8_t> FlacCommentBlock(TStream& File, int64_t Offset) {
    std::array<uint8_t, 4> header{};
    for (int32_t i = 0; i < MaxFlacBlocks; ++i) {
        File.Seek(Offset, TSeekOrigin::soBeginning);
        if (File.Read(header.data(), 4) != 4)
            break;
        // A 24-bit length, high byte first: 00 01 2C gives 300.
        const size_t length = size_t{header[1]} << 16 | size_t{header[2]} << 8 | header[3];
        if ((header[0] & 0x7F) == FlacVorbisComment) {
            std::vector<uint8_t> body(std::min(length, MaxCommentBytes));
            // A short read shrinks the body to the bytes that arrived, and a negative result
            // counts as none.
            body.resize(
                static_cast<size_t>(std::max(File.Read(body.data(), static_cast<int32_t>(body.size())), 0)));
            return body;
        }
        // The top bit marks the last block. It is tested after the type, because the last block
        // may be the comment itself.
        if ((header[0] & 0x80) != 0)
            break;
        // Steps over the 4 header bytes and the body: from offset 4, a block of 34 bytes leads to
        // 42.
        Offset += 4 + static_cast<int64_t>(length);
    }
    return {};
}

} // namespace

bool TVorbisCommentTag::ReadFileInfo(const std::string& FileName) {
    *this = TVorbisCommentTag();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int32_t start = LeadingTagSize(file, file.Size());
    // Zero-filled, so a file too short for four bytes matches neither signature.
    std::array<uint8_t, 4> magic{};
    file.Seek(start, TSeekOrigin::soBeginning);
    file.Read(magic.data(), 4);
    if (HasBytes(magic.data(), "fLaC", 4)) {
        const std::vector<uint8_t> block = FlacCommentBlock(file, start + 4);
        // A block cut short still gives the fields before the cut.
        ReadComments(block.data(), block.size());
        return FHasTag;
    }
    if (!HasBytes(magic.data(), "OggS", 4))
        return false;
    // The comment packet is the second of the stream, after the identification header.
    const TOggPackets packets = FirstOggPackets(file, start, 2, MaxCommentBytes);
    if (packets.Packets.size() < 2)
        return false;
    const std::vector<uint8_t>& packet = packets.Packets[1];
    // The fields start after the packet's signature, 8 bytes in Opus and 7 in Vorbis; a packet
    // with neither gives no tag.
    size_t skip = 0;
    if (packet.size() >= 8 && HasBytes(packet.data(), "OpusTags", 8))
        skip = 8;
    else if (packet.size() >= 7 && HasBytes(packet.data(), "\003vorbis", 7))
        skip = 7;
    else
        return false;
    ReadComments(packet.data() + skip, packet.size() - skip);
    return FHasTag;
}

bool TVorbisCommentTag::ReadComments(const uint8_t* Bytes, size_t Length) {
    *this = TVorbisCommentTag();
    size_t at = 0;
    // Since at does not pass Length, the subtraction cannot wrap, whereas at + Count could for a
    // huge length from the file. It must be asked before each read.
    auto fits = [&](size_t Count) { return Count <= Length - at; };
    if (!fits(4))
        return false;
    const uint32_t vendor = GetLE32(Bytes);
    at = 4;
    if (!fits(vendor))
        return false;
    at += vendor;
    if (!fits(4))
        return false;
    const uint32_t count = GetLE32(Bytes + at);
    at += 4;
    // Set before the fields are read, so a list cut short returns false but still counts as a tag
    // with the fields found so far.
    FHasTag = true;
    const std::array<std::pair<const char*, std::string*>, 8> fields{{
        {"TITLE", &FTitle},
        {"ARTIST", &FArtist},
        {"ALBUM", &FAlbum},
        {"DATE", &FDate},
        {"TRACKNUMBER", &FTrackNumber},
        {"GENRE", &FGenre},
        {"COMMENT", &FComment},
        {"DESCRIPTION", nullptr},
    }};
    std::string description;
    // A count larger than the data ends at the first test that does not fit.
    for (uint32_t i = 0; i < count; ++i) {
        if (!fits(4))
            return false;
        const uint32_t length = GetLE32(Bytes + at);
        at += 4;
        if (!fits(length))
            return false;
        const std::string line(reinterpret_cast<const char*>(Bytes + at), length);
        at += length;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        for (const auto& [name, field] : fields) {
            std::string& value = field != nullptr ? *field : description;
            // The first non-empty value wins: ARTIST=A followed by ARTIST=B gives "A".
            if (value.empty() && NameIs(line, equals, name)) {
                // The split is at the first equals sign, so "TITLE=a=b" gives "a=b".
                value = line.substr(equals + 1);
                break;
            }
        }
    }
    // DESCRIPTION is held back until the list is read, so a COMMENT wins wherever it stands.
    if (FComment.empty())
        FComment = description;
    return true;
}
