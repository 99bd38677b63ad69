// Microsoft ADPCM decoding: the adaptation table, the coefficient pairs a file carries, one channel's state,
// and the block decoders for mono and stereo.
#pragma once

#include "fileinfo/wave_chunks.h" // MsFramesPerBlock, shared with the file list

#include <array>
#include <cstdint>

namespace MsAdpcm {

inline constexpr std::array<int16_t, 16> AdaptationTable = {230, 230, 230, 230, 307, 409, 512, 614,
                                                            768, 614, 512, 409, 307, 230, 230, 230};
// Coefficient pairs a "fmt " chunk may carry.
inline constexpr int32_t MaxCoefs = 32;
// Header bytes per channel at the start of each block.
inline constexpr int32_t HeaderBytes = 7;

} // namespace MsAdpcm

struct TMsCoefPair {
    int16_t Coef1 = 0;
    int16_t Coef2 = 0;
};
using TMsCoefs = std::array<TMsCoefPair, MsAdpcm::MaxCoefs>;

struct TMsChannel {
    uint8_t PredictorIndex = 0; // below the file's pair count, so always inside TMsCoefs
    int16_t Delta = 0;
    int16_t Sample1 = 0;
    int16_t Sample2 = 0;
};

// Whether blocks of BlockAlign bytes hold the headers and the codes of SamplesPerBlock frames.
bool MsBlockUsable(int32_t BlockAlign, int32_t SamplesPerBlock, int32_t Channels);

// Decode the codes of one block (the bytes after the header) into 16-bit little-endian PCM, starting with
// the two header frames; return the bytes written.
int32_t DecodeMsMono(const uint8_t* Codes, int32_t SamplesPerBlock, const TMsCoefs& Coefs,
                     TMsChannel& Channel, uint8_t* Output);
int32_t DecodeMsStereo(const uint8_t* Codes, int32_t SamplesPerBlock, const TMsCoefs& Coefs, TMsChannel& Left,
                       TMsChannel& Right, uint8_t* Output);
