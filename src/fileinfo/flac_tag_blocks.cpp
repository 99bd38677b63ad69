/*
 * Replaces the tag blocks of a FLAC file and reads its current comment block. ReadLayout walks the
 * block chain once and yields where the magic and the audio start, the blocks to keep and the old
 * comment; both public functions build on it. WriteFlacTagBlocks assembles the whole new metadata
 * area in memory, closes it with a padding block, then either overwrites the old area or builds a
 * second file and renames it over the first.
 */
#include "fileinfo/flac_tag_blocks.h"

#include "fileinfo/leading_tag.h"
#include "fileinfo/tag_model.h"
#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <array>
#include <filesystem>
#include <optional>

namespace {

constexpr uint8_t StreamInfoBlock = 0;
constexpr uint8_t PaddingBlock = 1;
constexpr uint8_t VorbisCommentBlock = 4;
constexpr uint8_t PictureBlock = 6;
constexpr uint8_t LastBlockFlag = 0x80;
constexpr size_t MaxBlockBytes = (1 << 24) - 1;
constexpr size_t PaddingBytes = size_t{8} * 1024;
// A FLAC file has a handful of metadata blocks; a long run of them is damage.
constexpr int32_t MaxBlocks = 1024;

struct TFlacLayout {
    int64_t MagicAt = 0;
    // Where the first audio frame starts, just after the last metadata block.
    int64_t AudioAt = 0;
    // The blocks that stay, each with its header (its last-block flag cleared).
    std::vector<std::vector<uint8_t>> KeptBlocks;
    // Body only, without the 4-byte header; the first non-empty comment block wins and later ones
    // are dropped.
    std::vector<uint8_t> Comment;
};

std::vector<uint8_t> ReadBytes(TStream& File, int64_t At, size_t Count) {
    std::vector<uint8_t> bytes(Count);
    File.Seek(At, TSeekOrigin::soBeginning);
    File.ReadBuffer(bytes.data(), static_cast<int32_t>(Count));
    return bytes;
}

// The metadata blocks, or nothing when the file is no FLAC file or its blocks run past its end.
std::optional<TFlacLayout> ReadLayout(TStream& File) {
    const int64_t size = File.Size();
    TFlacLayout layout;
    layout.MagicAt = LeadingTagSize(File, size);
    std::array<uint8_t, 4> header{};
    File.Seek(layout.MagicAt, TSeekOrigin::soBeginning);
    if (File.Read(header.data(), 4) != 4 || !HasBytes(header.data(), "fLaC", 4))
        return std::nullopt;
    int64_t at = layout.MagicAt + 4;
    for (int32_t i = 0; i < MaxBlocks; ++i) {
        File.Seek(at, TSeekOrigin::soBeginning);
        if (File.Read(header.data(), 4) != 4)
            return std::nullopt;
        const uint8_t type = header[0] & 0x7F;
        const size_t length = size_t{header[1]} << 16 | size_t{header[2]} << 8 | header[3];
        // The length is checked against the bytes left before a buffer is allocated, so a damaged
        // header cannot ask for more than the file holds. STREAMINFO has to be the first block.
        if (size - at - 4 < static_cast<int64_t>(length) || (i == 0 && type != StreamInfoBlock))
            return std::nullopt;
        if (type == VorbisCommentBlock && layout.Comment.empty()) {
            layout.Comment = ReadBytes(File, at + 4, length);
        } else if (type != PaddingBlock && type != PictureBlock && type != VorbisCommentBlock) {
            std::vector<uint8_t> block = ReadBytes(File, at, 4 + length);
            // The closing padding block carries the last-block flag, so a kept block that once
            // ended the chain must lose it, or readers would stop there and take the new tag for
            // audio.
            block[0] &= static_cast<uint8_t>(~LastBlockFlag);
            layout.KeptBlocks.push_back(std::move(block));
        }
        at += 4 + static_cast<int64_t>(length);
        if ((header[0] & LastBlockFlag) != 0) {
            layout.AudioAt = at;
            return layout;
        }
    }
    return std::nullopt;
}

// Type may carry the last-block flag. The size is stored in three bytes, high byte first, so
// callers keep Body within MaxBlockBytes; higher bits would be cut off.
void AppendBlock(std::vector<uint8_t>& Metadata, uint8_t Type, const std::vector<uint8_t>& Body) {
    Metadata.push_back(Type);
    Metadata.push_back(static_cast<uint8_t>(Body.size() >> 16));
    Metadata.push_back(static_cast<uint8_t>(Body.size() >> 8));
    Metadata.push_back(static_cast<uint8_t>(Body.size()));
    Metadata.insert(Metadata.end(), Body.begin(), Body.end());
}

void WriteAll(TStream& File, const std::vector<uint8_t>& Bytes) {
    // Written in slices: a stream transfer counts in 32 bits.
    constexpr size_t Slice = 1 << 30;
    for (size_t at = 0; at < Bytes.size(); at += Slice)
        File.WriteBuffer(Bytes.data() + at, static_cast<int32_t>(std::min(Slice, Bytes.size() - at)));
}

} // namespace

std::vector<uint8_t> FlacCommentBlock(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const std::optional<TFlacLayout> layout = ReadLayout(file);
    return layout ? layout->Comment : std::vector<uint8_t>();
}

void WriteFlacTagBlocks(const std::string& FileName, const std::vector<uint8_t>& Comment,
                        const std::vector<std::vector<uint8_t>>& Pictures) {
    if (Comment.size() > MaxBlockBytes)
        throw ETagError(FileName, "The tag is larger than a FLAC file can hold.");
    try {
        std::optional<TFlacLayout> layout;
        {
            // The inner scope closes this handle before the file is opened again below,
            // exclusively when writing in place.
            TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
            layout = ReadLayout(file);
        }
        if (!layout)
            throw ETagError(FileName, "The file is damaged or no FLAC file.");
        std::vector<uint8_t> metadata;
        for (const std::vector<uint8_t>& block : layout->KeptBlocks)
            metadata.insert(metadata.end(), block.begin(), block.end());
        AppendBlock(metadata, VorbisCommentBlock, Comment);
        for (const std::vector<uint8_t>& picture : Pictures)
            if (picture.size() <= MaxBlockBytes)
                AppendBlock(metadata, PictureBlock, picture);
        const int64_t oldBytes = layout->AudioAt - layout->MagicAt - 4;
        // The 4 bytes are the padding's own header. With 10000 old bytes and 1500 of new blocks,
        // room is 8496, and 1500 + 4 + 8496 fills the old area exactly, so the audio stays where
        // it is. A room of 0 still gives an empty padding block; a negative one, or one beyond the
        // block limit, leads to a rewrite.
        const int64_t room = oldBytes - static_cast<int64_t>(metadata.size()) - 4;
        const bool inPlace = room >= 0 && room <= static_cast<int64_t>(MaxBlockBytes);
        AppendBlock(metadata, PaddingBlock | LastBlockFlag,
                    std::vector<uint8_t>(inPlace ? static_cast<size_t>(room) : PaddingBytes));
        if (inPlace) {
            TFileStream file(FileName, fmOpenReadWrite | fmShareExclusive);
            file.Seek(layout->MagicAt + 4, TSeekOrigin::soBeginning);
            WriteAll(file, metadata);
            return;
        }
        const std::string rewritten = FileName + ".tagging";
        try {
            TFileStream source(FileName, fmOpenRead | fmShareDenyWrite);
            TFileStream target(rewritten, fmCreate);
            source.Seek(0, TSeekOrigin::soBeginning);
            // Any leading tag and the magic are copied unchanged; the new metadata and then
            // everything from the first audio frame onward follow.
            target.CopyFrom(source, layout->MagicAt + 4);
            WriteAll(target, metadata);
            source.Seek(layout->AudioAt, TSeekOrigin::soBeginning);
            if (source.Size() > layout->AudioAt)
                target.CopyFrom(source, source.Size() - layout->AudioAt);
        } catch (...) {
            // Unwinding has already closed both streams, so the partial file can be removed; the
            // original has only been read.
            std::error_code ignored;
            std::filesystem::remove(rewritten, ignored);
            throw;
        }
        std::error_code renamed;
        // The new file takes the old one's permissions before it takes its name.
        std::filesystem::permissions(rewritten, std::filesystem::status(FileName).permissions(), renamed);
        if (!renamed)
            std::filesystem::rename(rewritten, FileName, renamed);
        // A failure of either step, permissions or rename, ends here: the temporary file is
        // removed and the error reported.
        if (renamed) {
            std::error_code ignored;
            std::filesystem::remove(rewritten, ignored);
            throw ETagError(FileName, renamed.message());
        }
    } catch (const EStreamError& error) {
        throw ETagError(FileName, error.Message());
    }
}
