/*
 * Converts 16-bit samples to bytes and back by arithmetic, low byte first, so the result does not
 * depend on the host's byte order.
 */
#include "support/pcm_bytes.h"

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& Samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(Samples.size() * 2);
    for (const int16_t sample : Samples) {
        // Unsigned, so that the shift works on plain bits: -2 becomes 0xFFFE and is stored as FE
        // FF.
        const auto value = static_cast<uint16_t>(sample);
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

std::vector<int16_t> PcmSamples(const std::vector<uint8_t>& Bytes) {
    std::vector<int16_t> samples(Bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(Bytes[2 * i] | Bytes[2 * i + 1] << 8);
    return samples;
}
