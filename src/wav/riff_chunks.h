// The RIFF WAVE layout as read: the kinds of WAV data (TWavType), the
// chunk-ID comparison that tolerates case and a zero byte for a space, and the chunk walk.
#pragma once

#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <array>
#include <cstdint>
#include <initializer_list>

enum TWavType { wtUnsupported = 0, wtPCM = 1, wtDVIADPCM = 2, wtMSADPCM = 3, wtACM = 4 };

// The kind a "fmt " format tag stands for: 1 PCM, 17 IMA ADPCM, 2 Microsoft ADPCM, 85 MPEG layer 3.
TWavType WavTypeOfTag(uint16_t FormatTag);

// Each of the four bytes equals the expected one or differs from it by exactly 32 (mod 256), so "data",
// "DATA" and "Data" match, and "fmt" followed by a zero byte matches "fmt ".
bool SameChunkId(const uint8_t* Bytes, const char* Id);

// What the walk found. Positions are stream offsets; -1 where the walk did not get that far, and for a field
// the file does not hold: a RIFF size that "WAVE" overlaps, a "fact" body too short for its count.
struct TWaveHeader {
    // The kind, once the walk reached the first data byte; wtUnsupported otherwise.
    TWavType WavType = wtUnsupported;
    bool FormatFound = false;
    // Room for every field the reader takes, up to 32 Microsoft ADPCM coefficient pairs; the bytes beyond
    // a shorter body read as zeros.
    static constexpr int32_t FormatRoom = 22 + 32 * 4;
    std::array<uint8_t, FormatRoom> Format{};
    int64_t RiffSizePos = -1;
    int64_t FactValuePos = -1;
    uint32_t FactValue = 0;
    int64_t DataSizePos = -1;
    uint32_t DataSize = 0;
    int64_t DataStart = -1;
    // Bytes consumed from where the walk began up to the first data byte.
    int32_t DataOffset = 0;

    uint16_t FormatTag() const { return GetLE16(&Format[0]); }
    uint16_t Channels() const { return GetLE16(&Format[2]); }
    uint32_t SampleRate() const { return GetLE32(&Format[4]); }
    uint16_t BlockAlign() const { return GetLE16(&Format[12]); }
    uint16_t BitsPerSample() const { return GetLE16(&Format[14]); }
    uint16_t SamplesPerBlock() const { return GetLE16(&Format[18]); }
    uint16_t CoefCount() const { return GetLE16(&Format[20]); }
    // Pair Index (below 32): its first (Second false) or second coefficient.
    int16_t Coef(int32_t Index, bool Second) const {
        return static_cast<int16_t>(GetLE16(&Format[22 + 4 * Index + (Second ? 2 : 0)]));
    }
};

// Bytes the walk may consume (skipped bodies included) before it gives up looking for "data".
constexpr int32_t HeaderWalkLimit = 8192;

// Walks the chunks from the stream's position: passes over any bytes before "RIFF" and between its size and
// "WAVE", skips unknown chunks (no pad byte after an odd body), and wants "fmt " first, then "fact" for the
// compressed kinds, then "data". A format tag whose kind is not among Accepted ends the walk at once. On
// success the stream stands at the first data byte.
TWaveHeader ReadWaveHeader(TStream& Stream, std::initializer_list<TWavType> Accepted);
