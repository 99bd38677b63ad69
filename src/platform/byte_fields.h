// Little-endian fields and 16-bit samples in byte buffers, and literal byte matches: the one set every
// reader and writer of file headers uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t GetLE16(const uint8_t* Bytes) {
    return static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8);
}
inline uint32_t GetLE32(const uint8_t* Bytes) {
    return static_cast<uint32_t>(GetLE16(Bytes)) | static_cast<uint32_t>(GetLE16(Bytes + 2)) << 16;
}
inline uint64_t GetLE64(const uint8_t* Bytes) {
    return static_cast<uint64_t>(GetLE32(Bytes)) | static_cast<uint64_t>(GetLE32(Bytes + 4)) << 32;
}
inline void PutLE16(uint8_t* Bytes, uint16_t Value) {
    Bytes[0] = static_cast<uint8_t>(Value);
    Bytes[1] = static_cast<uint8_t>(Value >> 8);
}
inline void PutLE32(uint8_t* Bytes, uint32_t Value) {
    PutLE16(Bytes, static_cast<uint16_t>(Value));
    PutLE16(Bytes + 2, static_cast<uint16_t>(Value >> 16));
}
inline void PutLE64(uint8_t* Bytes, uint64_t Value) {
    PutLE32(Bytes, static_cast<uint32_t>(Value));
    PutLE32(Bytes + 4, static_cast<uint32_t>(Value >> 32));
}
inline int16_t GetSample16(const uint8_t* Bytes) {
    return static_cast<int16_t>(GetLE16(Bytes));
}
inline void PutSample16(uint8_t* Bytes, int16_t Sample) {
    PutLE16(Bytes, static_cast<uint16_t>(Sample));
}

// True when the Length bytes at Bytes spell Text (a literal of that length).
inline bool HasBytes(const uint8_t* Bytes, const char* Text, size_t Length) {
    return std::memcmp(Bytes, Text, Length) == 0;
}
