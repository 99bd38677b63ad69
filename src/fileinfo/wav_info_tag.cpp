/*
 * Collects the INFO texts of a WAV file by walking its chunks, loading each accepted LIST body
 * whole and splitting it in memory into IDs and texts. Several INFO lists feed the same map, so a
 * text in an earlier list wins.
 */
#include "fileinfo/wav_info_tag.h"

#include "fileinfo/wave_chunks.h"

#include <vector>

namespace {

// More than any tag needs; a larger LIST chunk is passed over.
constexpr uint32_t MaxInfoBytes = 1024 * 1024;

// The subchunks after the list type; each is padded to an even size.
void ReadInfoTexts(const std::vector<uint8_t>& Body, std::map<std::string, std::string>& Texts) {
    size_t at = 4;
    // The offset never passes Body.size(), so the unsigned subtraction cannot wrap; the size check
    // and the bounded pad step below keep it so.
    while (Body.size() - at >= 8) {
        const uint32_t size = GetLE32(&Body[at + 4]);
        const std::string id(reinterpret_cast<const char*>(&Body[at]), 4);
        at += 8;
        if (Body.size() - at < size)
            return;
        size_t length = 0;
        while (length < size && Body[at + length] != 0)
            ++length;
        Texts.emplace(id, std::string(reinterpret_cast<const char*>(&Body[at]), length));
        at += size;
        // A 5-byte text at offset 12 ends at 17, and the next header is read from 18.
        if (size % 2 != 0 && at < Body.size())
            ++at;
    }
}

} // namespace

std::map<std::string, std::string> ReadWavInfoTexts(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    std::map<std::string, std::string> texts;
    TRiffChunkWalk walk(file);
    if (!walk.Start())
        return texts;
    TRiffChunk chunk;
    while (walk.Next(chunk)) {
        // The type check below needs four bytes, and the upper bounds keep a damaged size field
        // from causing a huge allocation.
        if (!SameChunkId(chunk.Id.data(), "LIST") || chunk.Size < 4 || chunk.Size > MaxInfoBytes ||
            walk.End() - chunk.BodyPos() < chunk.Size)
            continue;
        std::vector<uint8_t> body(chunk.Size);
        walk.ReadBody(chunk, body.data(), static_cast<int32_t>(body.size()));
        if (SameChunkId(body.data(), "INFO"))
            ReadInfoTexts(body, texts);
    }
    return texts;
}
