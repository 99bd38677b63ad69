// Byte images of Ogg pages for tests, checksum included, and of the Vorbis identification packet.
#pragma once

#include <cstdint>
#include <vector>

enum : uint8_t { ogContinued = 1, ogFirstPage = 2, ogLastPage = 4 };

// One page holding whole packets (each laced into 255-byte segments); at most 255 segments in all.
std::vector<uint8_t> OggPage(uint8_t HeaderType, int64_t Granule, uint32_t Serial, uint32_t Sequence,
                             const std::vector<std::vector<uint8_t>>& Packets);

// The 30-byte packet "\001vorbis" with version 0, block sizes 256 and 2048 and the framing bit.
std::vector<uint8_t> VorbisIdentificationPacket(uint8_t Channels, uint32_t SampleRate, int32_t NominalBitrate,
                                                int32_t MaximumBitrate = 0, int32_t MinimumBitrate = 0);
