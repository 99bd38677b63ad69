#include "fileinfo/musepack_header.h"

#include <cstring>

namespace {

// A size or count: 7 bits a byte, most significant first, the top bit set on every byte but the last.
// Nothing when it runs past End or would not fit 63 bits.
std::optional<int64_t> ReadNumber(const uint8_t*& At, const uint8_t* End) {
    uint64_t value = 0;
    for (int32_t bytes = 0; bytes < 9 && At < End; ++bytes) {
        const uint8_t byte = *At++;
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0)
            return static_cast<int64_t>(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<TMusepackLength> MusepackStreamLength(const uint8_t* Data, size_t Size) {
    if (Size < 4 || std::memcmp(Data, "MPCK", 4) != 0)
        return std::nullopt;
    const uint8_t* at = Data + 4;
    const uint8_t* const end = Data + Size;
    while (end - at >= 3) {
        const uint8_t* const packet = at;
        const bool header = at[0] == 'S' && at[1] == 'H';
        if ((at[0] == 'A' && at[1] == 'P') || (at[0] == 'S' && at[1] == 'E'))
            return std::nullopt;
        at += 2;
        const std::optional<int64_t> size = ReadNumber(at, end);
        // The size counts the key and itself too.
        if (!size || *size < at - packet || *size > end - packet)
            return std::nullopt;
        const uint8_t* const next = packet + *size;
        if (header) {
            // CRC, stream version, then the counts.
            if (next - at < 5)
                return std::nullopt;
            at += 5;
            const std::optional<int64_t> samples = ReadNumber(at, next);
            const std::optional<int64_t> silence = samples ? ReadNumber(at, next) : std::nullopt;
            if (!silence || *silence > *samples)
                return std::nullopt;
            return TMusepackLength{*samples, *silence};
        }
        at = next;
    }
    return std::nullopt;
}
