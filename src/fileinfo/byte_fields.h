// Little-endian fields of the headers the information readers look at, taken from byte buffers.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LittleEndian16(const uint8_t* Bytes) {
    return static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8);
}

inline uint32_t LittleEndian32(const uint8_t* Bytes) {
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// True when the Length bytes at Bytes spell Text (a literal of that length).
inline bool HasBytes(const uint8_t* Bytes, const char* Text, size_t Length) {
    return std::memcmp(Bytes, Text, Length) == 0;
}
