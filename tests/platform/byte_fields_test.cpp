// Little-endian fields: the byte order of every width, signed samples, and literal matches.
#include "platform/byte_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(ByteFields, FieldsAreLittleEndianAtEveryWidth) {
    // All eight bytes differ, so any swap shows: the first two, 01 and 23, must read as 0x2301
    // with the later byte on top.
    const std::array<uint8_t, 8> bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(GetLE16(bytes.data()), 0x2301);
    EXPECT_EQ(GetLE32(bytes.data()), 0x67452301u);
    EXPECT_EQ(GetLE64(bytes.data()), 0xEFCDAB8967452301u);
    std::array<uint8_t, 8> written{};
    PutLE64(written.data(), 0xEFCDAB8967452301u);
    EXPECT_EQ(written, bytes);
    // Cleared first, since the bytes left by the 64-bit write would otherwise satisfy the
    // comparison even if nothing were written.
    written.fill(0);
    PutLE32(written.data(), 0x67452301u);
    PutLE16(written.data() + 4, 0xAB89);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 6),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    // The high bits survive: no sign extension or truncation on the way.
    PutLE64(written.data(), UINT64_MAX - 1);
    EXPECT_EQ(GetLE64(written.data()), UINT64_MAX - 1);
}

TEST(ByteFields, SamplesAreSignedAndLiteralsMatchByteForByte) {
    std::array<uint8_t, 2> sample{};
    for (const int16_t value : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}}) {
        PutSample16(sample.data(), value);
        EXPECT_EQ(GetSample16(sample.data()), value);
    }
    // The buffer still holds the last value of the loop, -32768, which is 0x8000 and so stored as
    // 00 80.
    EXPECT_EQ(sample, (std::array<uint8_t, 2>{0x00, 0x80}));
    const uint8_t text[] = {'R', 'I', 'F', 'F', 'W'};
    // The W lies beyond the four compared bytes and must not matter, while RIFX differs in the
    // last compared byte alone.
    EXPECT_TRUE(HasBytes(text, "RIFF", 4));
    EXPECT_FALSE(HasBytes(text, "RIFX", 4));
}

} // namespace
