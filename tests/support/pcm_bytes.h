// 16-bit PCM between interleaved samples and the little-endian bytes the pipeline carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& Samples);
// An odd last byte is dropped.
std::vector<int16_t> PcmSamples(const std::vector<uint8_t>& Bytes);
