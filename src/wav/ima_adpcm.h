// IMA (DVI) ADPCM: the step and index tables, one channel's state, and the block decoders and encoders for
// mono and stereo (4 bits per sample, a header per channel restarting every block).
#pragma once

#include "fileinfo/wave_chunks.h" // ImaFramesPerBlock, shared with the file list

#include <array>
#include <cstdint>

namespace ImaAdpcm {

inline constexpr std::array<int16_t, 89> StepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static_assert(StepTable[88] == 32767, "the step table has 89 entries");

inline constexpr std::array<int8_t, 16> IndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

inline constexpr int32_t MaxStepIndex = 88;

} // namespace ImaAdpcm

struct TImaChannel {
    int16_t Predictor = 0;
    uint8_t StepIndex = 0;
};

// One code through the channel's state; the new Predictor is the sample the code stands for. The lower
// bound is -32767, so a decoded IMA signal never reaches -32768.
inline int16_t ImaStep(TImaChannel& Channel, uint32_t Code) {
    const int32_t step = ImaAdpcm::StepTable[Channel.StepIndex];
    int32_t difference = step >> 3;
    if (Code & 4)
        difference += step;
    if (Code & 2)
        difference += step >> 1;
    if (Code & 1)
        difference += step >> 2;
    if (Code & 8)
        difference = -difference;
    int32_t predictor = Channel.Predictor + difference;
    predictor = predictor > 32767 ? 32767 : predictor < -32767 ? -32767 : predictor;
    Channel.Predictor = static_cast<int16_t>(predictor);
    int32_t index = Channel.StepIndex + ImaAdpcm::IndexTable[Code];
    index = index < 0 ? 0 : index > ImaAdpcm::MaxStepIndex ? ImaAdpcm::MaxStepIndex : index;
    Channel.StepIndex = static_cast<uint8_t>(index);
    return Channel.Predictor;
}

// Whether a block of that size can be laid out: mono needs its 4-byte header, stereo its 8-byte header and
// whole groups of 8 codes per channel (BlockAlign - 8 a multiple of 8).
bool ImaBlockUsable(int32_t BlockAlign, int32_t Channels);

// Decode the codes of one block (the bytes after the header) into 16-bit little-endian PCM, starting with
// the header frame already in the channels' Predictor. Return the bytes written.
int32_t DecodeImaMono(const uint8_t* Codes, int32_t BlockAlign, TImaChannel& Channel, uint8_t* Output);
int32_t DecodeImaStereo(const uint8_t* Codes, int32_t BlockAlign, TImaChannel& Left, TImaChannel& Right,
                        uint8_t* Output);

// Encode one block of BlockSize bytes from the 16-bit little-endian samples that follow the block's first
// frame (whose values the caller has put into each Predictor); StepIndex carries over from the last block.
void EncodeImaMono(const uint8_t* Samples, int32_t BlockSize, TImaChannel& Channel, uint8_t* Block);
void EncodeImaStereo(const uint8_t* Frames, int32_t BlockSize, TImaChannel& Left, TImaChannel& Right,
                     uint8_t* Block);
