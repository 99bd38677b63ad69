/*
 * Finds the chunks of a RIFF WAVE stream and gathers what is needed to read its audio.
 * ReadWaveHeader drives a TRiffChunkWalk: Start has to succeed first, then Next moves from header
 * to header while ReadBody fetches the few bodies of interest. The walk keeps its own next
 * position, so body reads may leave the stream anywhere. AdpcmFrames later derives a frame count
 * from the finished header alone, without the stream.
 */
#include "fileinfo/wave_chunks.h"

#include <algorithm>
#include <vector>

// The subtraction wraps in eight bits: 'D' (0x44) against 'd' (0x64) gives 224, the opposite case
// gives 32, and a zero byte against a space gives 224.
bool SameChunkId(const uint8_t* Bytes, const char* Id) {
    for (int i = 0; i < 4; ++i) {
        const auto difference = static_cast<uint8_t>(Bytes[i] - static_cast<uint8_t>(Id[i]));
        if (difference != 0 && difference != 32 && difference != 224)
            return false;
    }
    return true;
}

uint16_t TWaveHeader::SubFormatTag() const {
    // KSDATAFORMAT_SUBTYPE_PCM and its kin: the format tag, then 0000-0010-8000-00AA00389B71.
    static constexpr std::array<uint8_t, 14> Rest{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The sub-format GUID fills bytes 24 to 39 of the format body, which is why Extensible asks
    // for 40 bytes; its first two bytes are the tag and the other 14 must match.
    if (!std::equal(Rest.begin(), Rest.end(), &Format[26]))
        return 0;
    return GetLE16(&Format[24]);
}

TRiffChunkWalk::TRiffChunkWalk(TStream& Stream)
    : FStream(Stream), FBegin(Stream.Position()), FEnd(Stream.Size()) {}

int32_t TRiffChunkWalk::ReadAt(int64_t Position, uint8_t* Bytes, int32_t Count) {
    int32_t got = 0;
    if (Position < FEnd) {
        FStream.SetPosition(Position);
        got = std::max(FStream.Read(Bytes, Count), 0);
    }
    // Callers parse the whole buffer whatever was read, so the part the stream did not supply must
    // be zero, also when a read fails with a negative count.
    std::fill(Bytes + got, Bytes + Count, 0);
    return got;
}

bool TRiffChunkWalk::Start() {
    // The lead, "RIFF" with its size and "WAVE" all lie in the first LeadLimit + 12 bytes.
    std::vector<uint8_t> lead(static_cast<size_t>(LeadLimit + 12));
    const int32_t got = ReadAt(FBegin, lead.data(), static_cast<int32_t>(lead.size()));
    int32_t riff = 0;
    while (riff + 4 <= got && !SameChunkId(&lead[riff], "RIFF") && !SameChunkId(&lead[riff], "RF64"))
        ++riff;
    int32_t wave = riff + 4;
    while (wave + 4 <= got && !SameChunkId(&lead[wave], "WAVE"))
        ++wave;
    // This also covers a missing "RIFF": the first loop then stops less than four bytes before the
    // end, and the second starts beyond it. FNext stays -1 after a failure, so Next returns false.
    if (wave + 4 > got || wave + 4 > LeadLimit)
        return false;
    FRf64 = SameChunkId(&lead[riff], "RF64");
    // "WAVE" inside the four bytes after "RIFF": there is no size field.
    FRiffSizePos = wave < riff + 8 ? -1 : FBegin + riff + 4;
    FRiffSize = FRiffSizePos < 0 ? 0 : GetLE32(&lead[riff + 4]);
    // In a plain file "RIFF" is at 0 and "WAVE" at 8, so the size field is at 4 and the first
    // chunk header at 12.
    FNext = FBegin + wave + 4;
    return true;
}

bool TRiffChunkWalk::Next(TRiffChunk& Chunk) {
    if (FNext < 0 || FChunks >= ChunkLimit || FNext + 8 > FEnd)
        return false;
    ++FChunks;
    std::array<uint8_t, 9> bytes{};
    // The ninth byte lets a pad byte and the full header behind it come from one read. With only
    // eight bytes left there is no room for a pad, and they are taken as the header.
    const int32_t got = ReadAt(FNext, bytes.data(), 9);
    // After an odd body: a byte that cannot start an ID is the pad byte.
    if (FOddBefore && (bytes[0] < 0x21 || bytes[0] > 0x7E) && got == 9) {
        ++FNext;
        std::copy(bytes.begin() + 1, bytes.end(), bytes.begin());
    }
    std::copy_n(bytes.begin(), 4, Chunk.Id.begin());
    Chunk.Size = GetLE32(&bytes[4]);
    Chunk.SizePos = FNext + 4;
    // The sum is 64-bit, so a size near 4 GB cannot wrap back into the file; a position beyond the
    // end makes the next call return false.
    FNext = Chunk.BodyPos() + Chunk.Size;
    FOddBefore = Chunk.Size % 2 != 0;
    FStream.SetPosition(std::min(Chunk.BodyPos(), FEnd));
    return true;
}

void TRiffChunkWalk::ReadBody(const TRiffChunk& Chunk, uint8_t* Room, int32_t RoomSize) {
    // A body shorter than the room must not let bytes of the next chunk in: a 16-byte "fmt "
    // leaves the remaining 134 of the 150 format bytes zero, so SamplesPerBlock reads 0.
    const auto kept = static_cast<int32_t>(std::min<uint64_t>(Chunk.Size, static_cast<uint64_t>(RoomSize)));
    ReadAt(Chunk.BodyPos(), Room, kept);
    std::fill(Room + kept, Room + RoomSize, 0);
}

TWaveHeader ReadWaveHeader(TStream& Stream) {
    TWaveHeader header;
    TRiffChunkWalk walk(Stream);
    if (!walk.Start())
        return header;
    header.WaveFound = true;
    header.Rf64 = walk.Rf64();
    header.RiffSizePos = walk.RiffSizePos();
    header.RiffSize = walk.RiffSize();
    // Held back until "data" is met, because it counts only if that chunk's own size field has all
    // bits set.
    uint64_t ds64DataSize = 0;
    TRiffChunk chunk;
    while (walk.Next(chunk)) {
        const uint8_t* id = chunk.Id.data();
        if (SameChunkId(id, "fmt ")) {
            walk.ReadBody(chunk, header.Format.data(), TWaveHeader::FormatRoom);
            header.FormatFound = true;
            header.FormatSize = chunk.Size;
        } else if (SameChunkId(id, "fact")) {
            std::array<uint8_t, 4> value{};
            walk.ReadBody(chunk, value.data(), 4);
            header.FactFound = true;
            header.FactValuePos = chunk.Size >= 4 ? chunk.BodyPos() : -1;
            header.FactValue = GetLE32(value.data());
        } else if (header.Rf64 && SameChunkId(id, "ds64") && chunk.Size >= 24) {
            // RIFF size, data size and frame count, 64 bits each.
            std::array<uint8_t, 24> sizes{};
            walk.ReadBody(chunk, sizes.data(), 24);
            header.Ds64Pos = chunk.BodyPos();
            header.Ds64RiffSize = GetLE64(&sizes[0]);
            ds64DataSize = GetLE64(&sizes[8]);
            header.Ds64SampleCount = GetLE64(&sizes[16]);
        } else if (SameChunkId(id, "data")) {
            // Returning here leaves DataFound false, by which callers can tell that the audio has
            // no format to go with it.
            if (!header.FormatFound)
                return header;
            header.DataSizePos = chunk.SizePos;
            header.DataStart = chunk.BodyPos();
            header.DataOffset = header.DataStart - walk.Begin();
            const int64_t held = std::max<int64_t>(walk.End() - header.DataStart, 0);
            header.DataSize = chunk.Size;
            if (chunk.Size == UINT32_MAX && header.Ds64Pos >= 0)
                header.DataSize = ds64DataSize;
            // A declared size of 1000 with 600 bytes left in the stream gives 600. With all bits
            // set, the "ds64" size is bounded the same way, and without "ds64" the rest of the
            // stream counts.
            header.DataBytes = chunk.Size == UINT32_MAX && header.Ds64Pos < 0
                                   ? held
                                   : static_cast<int64_t>(std::min<uint64_t>(header.DataSize, held));
            Stream.SetPosition(std::min(header.DataStart, walk.End()));
            header.DataFound = true;
            return header;
        }
    }
    header.ChunkLimitReached = walk.LimitReached();
    return header;
}

int32_t ImaFramesPerBlock(int32_t BlockAlign, int32_t Channels) {
    // The block header takes 4 bytes per channel and gives one frame: 256 bytes in mono make 2 x
    // 252 + 1 = 505 frames, as do 512 bytes in stereo.
    if (Channels == 1)
        return BlockAlign >= 4 ? 2 * (BlockAlign - 4) + 1 : 0;
    if (Channels == 2)
        return BlockAlign >= 8 ? BlockAlign - 7 : 0;
    return 0;
}

int32_t MsFramesPerBlock(int32_t SamplesPerBlock, int32_t Channels) {
    if (SamplesPerBlock < 2)
        return 0;
    // A mono byte holds two codes, so an odd count is rounded down: 501 gives 2 + 2 x 249 = 500.
    return Channels == 1 ? 2 + 2 * ((SamplesPerBlock - 2) / 2) : SamplesPerBlock;
}

int64_t AdpcmFrames(const TWaveHeader& Header) {
    const int32_t channels = Header.Channels();
    const int32_t blockAlign = Header.BlockAlign();
    const bool ima = Header.CodingTag() == WAVE_FORMAT_DVI_ADPCM;
    // A block align of 0 has to be turned away before the divisions below.
    if ((!ima && Header.CodingTag() != WAVE_FORMAT_ADPCM) || (channels != 1 && channels != 2) ||
        blockAlign == 0)
        return 0;
    const int64_t perBlock =
        ima ? ImaFramesPerBlock(blockAlign, channels) : MsFramesPerBlock(Header.SamplesPerBlock(), channels);
    const int64_t blocks = Header.DataBytes / blockAlign;
    const int64_t rest = Header.DataBytes % blockAlign;
    int64_t partial = 0;
    if (ima) {
        // For mono, 1000 bytes in blocks of 256 leave 232, which hold 1 + 2 x 228 = 457 frames on
        // top of 3 x 505. Stereo codes come in 4-byte runs for each channel, so only whole 8-byte
        // groups count: a rest of 30 gives 1 + 8 x 2 = 17.
        if (channels == 1 && rest >= 4)
            partial = 1 + 2 * (rest - 4);
        else if (channels == 2 && rest >= 8)
            partial = 1 + 8 * ((rest - 8) / 8);
    } else {
        constexpr int64_t headerBytes = 7; // per channel
        // The block headers give two frames; each further byte holds two codes, which is two
        // frames in mono and one in stereo. A stereo rest of 20 gives 2 + 6 = 8.
        if (rest >= headerBytes * channels)
            partial = 2 + (channels == 1 ? 2 : 1) * (rest - headerBytes * channels);
    }
    // A cut block cannot count for more than a whole one, even where the stated samples per block
    // are fewer than its bytes could hold.
    const int64_t held = blocks * perBlock + std::min(partial, perBlock);
    // A count of 0, or more than the data holds, is no count.
    const uint64_t stated = Header.StatedFrames();
    return stated == 0 || stated > static_cast<uint64_t>(held) ? held : static_cast<int64_t>(stated);
}
