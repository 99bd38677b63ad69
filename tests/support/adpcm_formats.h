// "fmt " shapes of ADPCM WAV files for test images: IMA ADPCM and Microsoft ADPCM with their extra fields,
// and the body of a "fact" chunk.
#pragma once

#include "support/wav_image.h"

#include <cstdint>
#include <utility>
#include <vector>

// IMA ADPCM: 4 bits, samples per block from the block size (mono 2 x (BlockAlign - 4) + 1, stereo
// BlockAlign - 7) unless given.
TWavFormat ImaFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BlockAlign,
                     int32_t SamplesPerBlock = -1);

// The seven coefficient pairs every Microsoft ADPCM encoder writes.
std::vector<std::pair<int16_t, int16_t>> StandardMsCoefs();

// Microsoft ADPCM with the given coefficient pairs (the count field says how many).
TWavFormat MsFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BlockAlign, uint16_t SamplesPerBlock,
                    const std::vector<std::pair<int16_t, int16_t>>& Coefs = StandardMsCoefs());

std::vector<uint8_t> FactBody(uint32_t Frames);
