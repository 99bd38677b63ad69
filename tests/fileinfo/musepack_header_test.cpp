// The length in a Musepack SV8 stream header, and headers that are cut, damaged or missing.
#include "fileinfo/musepack_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes a std::string because the images hold zero bytes: a caller gives the literal's length, or
// the text would end at the first zero.
std::vector<uint8_t> Bytes(const std::string& Text) {
    return {Text.begin(), Text.end()};
}

// A stream header packet with the given counts (already in the packet's number coding) after its CRC and
// version, then Rest.
std::vector<uint8_t> Stream(const std::string& Counts, const std::string& Before = "",
                            const std::string& Rest = "\x1b\x1b") {
    // The four CRC bytes are the same whatever the counts, so cases that expect a length also
    // expect the CRC to go unchecked.
    const std::string payload = std::string("\x11\x22\x33\x44\x08", 5) + Counts + Rest;
    // A packet's size counts its two-letter key and the size byte too, hence the 3: four bytes of
    // counts and the default Rest make 3 + 11 = 14. One byte holds sizes up to 127.
    return Bytes("MPCK" + Before + "SH" + static_cast<char>(3 + payload.size()) + payload + "AP\x05\x01\x02");
}

// Numbers carry seven bits a byte, high bit set while more follow: 0x82 0xD8 0x44 is 2 * 16384 +
// 88 * 128 + 68 = 44100. Packets before SH are stepped over by their size, but an AP packet ends
// the search.
TEST(MusepackHeader, CountsOrNothing) {
    struct TCase {
        const char* Label;
        std::vector<uint8_t> Bytes;
        std::optional<TMusepackLength> Length;
    };
    // 44100 is 0x82 0xD8 0x44 in the packets' coding.
    const std::vector<TCase> cases{
        {"one second", Stream(std::string("\x82\xd8\x44\x00", 4)), TMusepackLength{44100, 0}},
        {"after another packet", Stream("\x05\x02", std::string("RG\x05\x01\x00", 5)), TMusepackLength{5, 2}},
        {"a size of two bytes", Bytes(std::string("MPCKSH\x80\x0c\x00\x00\x00\x00\x08\x81\x00\x00", 16)),
         TMusepackLength{128, 0}},
        {"other magic", Bytes(std::string("MP+\x17\x00\x00\x00\x00", 8)), std::nullopt},
        {"audio first", Bytes(std::string("MPCKAP\x04\x00SH\x0a\x00\x00\x00\x00\x08\x05\x00", 18)),
         std::nullopt},
        {"cut in the counts", Bytes(std::string("MPCKSH\x09\x00\x00\x00\x00\x08\x82", 13)), std::nullopt},
        {"packet past the end", Bytes(std::string("MPCKSH\x7f\x00\x00\x00\x00\x08\x05\x00", 14)),
         std::nullopt},
        {"size below its own bytes", Bytes(std::string("MPCKRG\x01SH\x0a\x00\x00\x00\x00\x08\x05\x00", 17)),
         std::nullopt},
        {"more silence than samples", Stream("\x05\x06"), std::nullopt},
        {"count past 63 bits", Stream(std::string(10, '\xff')), std::nullopt},
        {"magic only", Bytes("MPCK"), std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::optional<TMusepackLength> length = MusepackStreamLength(c.Bytes.data(), c.Bytes.size());
        // Stops the whole test on a mismatch, so below, a length that was read implies an expected
        // one to compare with.
        ASSERT_EQ(length.has_value(), c.Length.has_value());
        if (length) {
            EXPECT_EQ(length->SampleCount, c.Length->SampleCount);
            EXPECT_EQ(length->BeginningSilence, c.Length->BeginningSilence);
        }
    }
}

} // namespace
