// The RIFF WAVE layout as read, shared by the WAV reader, the WAV writer's append and the file list: the
// format tags, the chunk-ID comparison, a chunk-by-chunk walk that seeks over bodies of any size (RIFF and
// RF64), and the walk to the first data byte with the "fmt ", "fact", "ds64" and "data" fields it finds.
#pragma once

#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <array>
#include <cstdint>

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 2;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 7;
inline constexpr uint16_t WAVE_FORMAT_DVI_ADPCM = 17;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 85;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Each of the four bytes equals the expected one or differs from it by exactly 32 (mod 256), so "data",
// "DATA" and "Data" match, and "fmt" followed by a zero byte matches "fmt ".
bool SameChunkId(const uint8_t* Bytes, const char* Id);

// One chunk header as the walk met it.
struct TRiffChunk {
    std::array<uint8_t, 4> Id{};
    // The 32-bit size field as stored.
    uint32_t Size = 0;
    // Stream offset of the size field; the body follows it.
    int64_t SizePos = -1;
    int64_t BodyPos() const { return SizePos + 4; }
};

// Goes from chunk to chunk by seeking over their bodies. A body of odd size is followed by a pad byte in
// files that keep to RIFF, and by the next chunk at once in some that do not; the walk takes the one whose
// first byte can start a chunk ID.
class TRiffChunkWalk {
public:
    // Bytes before "RIFF" and between its size and "WAVE" that Start passes over.
    static constexpr int64_t LeadLimit = 8192;
    // Chunks Next visits before it gives up: a damaged file of tiny chunks ends in bounded time.
    static constexpr int32_t ChunkLimit = 65536;

    explicit TRiffChunkWalk(TStream& Stream);

    // Finds "RIFF" (or "RF64") and "WAVE" from the stream's position, sliding over other bytes.
    bool Start();
    // The next chunk header; false at the end of the stream or past the chunk limit. After it the stream
    // stands at the chunk's body.
    bool Next(TRiffChunk& Chunk);
    // Reads up to RoomSize bytes of Chunk's body into Room, zeros where the body or the stream ends; the
    // stream then stands anywhere inside the body, which Next passes over.
    void ReadBody(const TRiffChunk& Chunk, uint8_t* Room, int32_t RoomSize);

    bool Rf64() const { return FRf64; }
    // Offset of the RIFF size field, -1 when "WAVE" overlapped it, and its value.
    int64_t RiffSizePos() const { return FRiffSizePos; }
    uint32_t RiffSize() const { return FRiffSize; }
    // Where the walk began and where the stream ends.
    int64_t Begin() const { return FBegin; }
    int64_t End() const { return FEnd; }
    // Next stopped at the chunk limit, not at the end of the stream.
    bool LimitReached() const { return FChunks >= ChunkLimit; }

private:
    // Reads Count bytes at Position; those the stream does not hold read as zeros. Returns those it held.
    int32_t ReadAt(int64_t Position, uint8_t* Bytes, int32_t Count);

    TStream& FStream;
    const int64_t FBegin;
    const int64_t FEnd;
    bool FRf64 = false;
    int64_t FRiffSizePos = -1;
    uint32_t FRiffSize = 0;
    // Where the next chunk header is looked for, and whether the body before it had an odd size.
    int64_t FNext = -1;
    bool FOddBefore = false;
    int32_t FChunks = 0;
};

// What the walk to the first data byte found. Positions are stream offsets, -1 where the walk did not get
// that far.
struct TWaveHeader {
    // "RIFF" (or "RF64") and "WAVE" were found.
    bool WaveFound = false;
    // "fmt " and then "data" were found; the stream stands at the first data byte.
    bool DataFound = false;
    bool FormatFound = false;
    // The walk gave up at its chunk limit before it found "data".
    bool ChunkLimitReached = false;
    bool Rf64 = false;
    // Room for every field a reader takes, up to 32 Microsoft ADPCM coefficient pairs; the bytes beyond a
    // shorter body read as zeros.
    static constexpr int32_t FormatRoom = 22 + 32 * 4;
    std::array<uint8_t, FormatRoom> Format{};
    uint32_t FormatSize = 0;
    int64_t RiffSizePos = -1;
    uint32_t RiffSize = 0;
    // The 64-bit sizes of an RF64 file: the body offset of its "ds64" chunk and the frame count it holds.
    int64_t Ds64Pos = -1;
    uint64_t Ds64RiffSize = 0;
    uint64_t Ds64SampleCount = 0;
    bool FactFound = false;
    int64_t FactValuePos = -1; // -1 also for a "fact" body too short for its count
    uint32_t FactValue = 0;
    int64_t DataSizePos = -1;
    // The data size as declared (from "ds64" where RF64 says so), and the bytes of it the stream holds: a
    // streaming writer's 0xFFFFFFFF in a plain RIFF file means "up to the end".
    uint64_t DataSize = 0;
    int64_t DataBytes = 0;
    int64_t DataStart = -1;
    // Bytes from where the walk began to the first data byte.
    int64_t DataOffset = 0;

    uint16_t FormatTag() const { return GetLE16(&Format[0]); }
    uint16_t Channels() const { return GetLE16(&Format[2]); }
    uint32_t SampleRate() const { return GetLE32(&Format[4]); }
    uint32_t ByteRate() const { return GetLE32(&Format[8]); }
    uint16_t BlockAlign() const { return GetLE16(&Format[12]); }
    uint16_t BitsPerSample() const { return GetLE16(&Format[14]); }
    uint16_t SamplesPerBlock() const { return GetLE16(&Format[18]); }
    uint16_t CoefCount() const { return GetLE16(&Format[20]); }
    // Pair Index (below 32): its first (Second false) or second coefficient.
    int16_t Coef(int32_t Index, bool Second) const {
        return static_cast<int16_t>(GetLE16(&Format[22 + 4 * Index + (Second ? 2 : 0)]));
    }
    // WAVE_FORMAT_EXTENSIBLE: its fields, and the tag its sub-format GUID stands for (0 for a GUID that is
    // not one of the tag-based ones).
    bool Extensible() const { return FormatTag() == WAVE_FORMAT_EXTENSIBLE && FormatSize >= 40; }
    uint16_t ValidBitsPerSample() const { return GetLE16(&Format[18]); }
    uint32_t ChannelMask() const { return GetLE32(&Format[20]); }
    uint16_t SubFormatTag() const;
    // The tag that says how the samples are coded: the sub-format's for an extensible format.
    uint16_t CodingTag() const { return Extensible() ? SubFormatTag() : FormatTag(); }
    // The frame count "fact" states, or "ds64" where an RF64 file's "fact" defers to it (or has none);
    // 0 when no count is stated.
    uint64_t StatedFrames() const {
        if (Ds64Pos >= 0 && (!FactFound || FactValue == UINT32_MAX))
            return Ds64SampleCount;
        return FactFound ? FactValue : 0;
    }
    // RIFF size + 8, from "ds64" where RF64 says so.
    uint64_t DeclaredFileSize() const {
        return (Ds64Pos >= 0 && RiffSize == UINT32_MAX ? Ds64RiffSize : RiffSize) + 8;
    }
};

// Frames one IMA ADPCM block holds: the header frame and one per code (per code pair in stereo); 0 for sizes
// whose header does not fit. Mono 2 x (BlockAlign - 4) + 1, stereo BlockAlign - 7.
int32_t ImaFramesPerBlock(int32_t BlockAlign, int32_t Channels);
// Frames one Microsoft ADPCM block decodes to: mono 2 + 2 x ((SamplesPerBlock - 2) div 2), stereo
// SamplesPerBlock.
int32_t MsFramesPerBlock(int32_t SamplesPerBlock, int32_t Channels);

// The frames the data of a mono or stereo IMA or Microsoft ADPCM file holds (whole blocks, and what a last
// block cut short still holds: its headers and the codes present), or the count "fact" states when it is
// neither 0 nor more than that. 0 for other formats and layouts without frames.
int64_t AdpcmFrames(const TWaveHeader& Header);

// Walks from the stream's position to the first data byte. "fmt " must come before "data"; "fact" and
// "ds64" are taken wherever they stand before it. The stream then stands at the first data byte.
TWaveHeader ReadWaveHeader(TStream& Stream);
