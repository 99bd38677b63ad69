/*
 * Tells the container by comparing up to 64 bytes, taken after any leading tag, with known
 * signatures. The order of the tests matters: distinct signatures come first, the loose MP3 tests
 * after them, and the file extension last. Ogg needs a second step, since the codec shows only in
 * the packet inside the first page.
 */
#include "fileinfo/tag_format.h"

#include "fileinfo/leading_tag.h"
#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <array>
#include <filesystem>

namespace {

constexpr int32_t HeadBytes = 64;
constexpr std::array<uint8_t, 8> AsfHeaderGuid{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};

// Needs at least 27 bytes read, which the caller checks. With one segment the packet starts at 28,
// so "OpusHead" needs 36 bytes; a long segment table that pushes the packet past the bytes read
// gives Unknown.
TTagFormat OggFormat(const std::array<uint8_t, HeadBytes>& Head, int32_t Read) {
    // The first page holds the identification packet, right after its segment table.
    const int32_t packet = 27 + Head[26];
    const auto packetIs = [&](const char* Magic, size_t Length) {
        return packet + static_cast<int32_t>(Length) <= Read &&
               HasBytes(&Head[static_cast<size_t>(packet)], Magic, Length);
    };
    if (packetIs("\001vorbis", 7))
        return TTagFormat::OggVorbis;
    if (packetIs("OpusHead", 8))
        return TTagFormat::Opus;
    if (packetIs("\177FLAC", 5))
        return TTagFormat::OggFlac;
    return TTagFormat::Unknown;
}

} // namespace

TTagFormat TagFormatOf(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int32_t leadingTag = LeadingTagSize(file, file.Size());
    std::array<uint8_t, HeadBytes> head{};
    file.Seek(leadingTag, TSeekOrigin::soBeginning);
    const int32_t read = file.Read(head.data(), HeadBytes);
    // Bounded by the bytes really read, so a short file fails the test instead of matching against
    // the zero fill.
    const auto is = [&](size_t At, const char* Magic, size_t Length) {
        return static_cast<size_t>(read) >= At + Length && HasBytes(&head[At], Magic, Length);
    };
    if (is(0, "fLaC", 4))
        return TTagFormat::Flac;
    if (is(0, "MAC ", 4))
        return TTagFormat::Ape;
    if (is(0, "wvpk", 4))
        return TTagFormat::WavPack;
    // Stream versions 8 and 7.
    if (is(0, "MPCK", 4) || is(0, "MP+", 3))
        return TTagFormat::Musepack;
    // These containers count only at the very start of the file. Behind a leading tag, whatever
    // matched none of the signatures above is taken as MP3 below.
    if (leadingTag == 0) {
        if (is(0, "OggS", 4) && read >= 27)
            return OggFormat(head, read);
        if (is(0, "RIFF", 4) && is(8, "WAVE", 4))
            return TTagFormat::Wav;
        if (is(0, "FORM", 4) && (is(8, "AIFF", 4) || is(8, "AIFC", 4)))
            return TTagFormat::Aiff;
        if (is(4, "ftyp", 4))
            return TTagFormat::Mp4;
        if (read >= 8 && std::equal(AsfHeaderGuid.begin(), AsfHeaderGuid.end(), head.begin()))
            return TTagFormat::Asf;
    }
    // The frame sync is eleven set bits: 0xFF, then a byte such as 0xFB, whose top three bits are
    // set.
    if (leadingTag > 0 || (read >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
        return TTagFormat::Mp3;
    std::string extension = std::filesystem::path(FileName).extension().string();
    // The cast to unsigned char matters, as std::tolower is undefined for negative values.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mp3" ? TTagFormat::Mp3 : TTagFormat::Unknown;
}
