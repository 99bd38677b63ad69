/*
 * Assembles Ogg pages and a Vorbis identification packet as plain bytes, with multi-byte numbers
 * in little-endian order. A page is built whole with a zero checksum, and the checksum is then
 * computed over it and written into place.
 */
#include "support/ogg_image.h"

#include "support/wav_image.h"

#include <array>
#include <stdexcept>

namespace {

// The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
uint32_t OggChecksum(const std::vector<uint8_t>& Page) {
    // Each entry is the remainder of one leading byte after eight shifts, so the loop below takes
    // a byte per step.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (const uint8_t byte : Page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    return crc;
}

} // namespace

std::vector<uint8_t> OggPage(uint8_t HeaderType, int64_t Granule, uint32_t Serial, uint32_t Sequence,
                             const std::vector<std::vector<uint8_t>>& Packets) {
    std::vector<uint8_t> lacing;
    for (const auto& packet : Packets) {
        // A length is a run of 255s closed by a smaller value: 600 gives 255, 255, 90. A multiple
        // of 255 still needs the closing 0, so 510 gives 255, 255, 0 and an empty packet a single
        // 0.
        lacing.insert(lacing.end(), packet.size() / 255, 255);
        lacing.push_back(static_cast<uint8_t>(packet.size() % 255));
    }
    // The page stores its segment count in one byte.
    if (lacing.size() > 255)
        throw std::invalid_argument("Ogg page with more than 255 segments");
    std::vector<uint8_t> page{'O', 'g', 'g', 'S', 0, HeaderType};
    PutLE32(page, static_cast<uint32_t>(Granule));
    PutLE32(page, static_cast<uint32_t>(static_cast<uint64_t>(Granule) >> 32));
    PutLE32(page, Serial);
    PutLE32(page, Sequence);
    PutLE32(page, 0); // checksum, filled in below
    page.push_back(static_cast<uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    for (const auto& packet : Packets)
        page.insert(page.end(), packet.begin(), packet.end());
    const uint32_t crc = OggChecksum(page);
    // The checksum sits at 22, after the capture pattern (4), version and type (2), granule (8),
    // serial (4) and sequence (4).
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return page;
}

std::vector<uint8_t> VorbisIdentificationPacket(uint8_t Channels, uint32_t SampleRate, int32_t NominalBitrate,
                                                int32_t MaximumBitrate, int32_t MinimumBitrate) {
    std::vector<uint8_t> packet{1, 'v', 'o', 'r', 'b', 'i', 's'};
    PutLE32(packet, 0);
    packet.push_back(Channels);
    PutLE32(packet, SampleRate);
    // The packet stores maximum before nominal, unlike the parameter order.
    PutLE32(packet, static_cast<uint32_t>(MaximumBitrate));
    PutLE32(packet, static_cast<uint32_t>(NominalBitrate));
    PutLE32(packet, static_cast<uint32_t>(MinimumBitrate));
    packet.push_back(0xB8); // block sizes 2^8 and 2^11
    packet.push_back(1);    // framing bit
    return packet;
}
