// Speaker positions of the channels of a frame: the default layouts and the order of a mask's bits.
#include "pipeline/channel_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Speakers(uint32_t Mask, int32_t Channels) {
    std::vector<uint32_t> result;
    for (int32_t i = 0; i < Channels; ++i)
        result.push_back(SpeakerOfChannel(Mask, Channels, i));
    return result;
}

TEST(ChannelLayout, DefaultLayouts) {
    const uint32_t masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F, 0};
    for (int32_t channels = 0; channels < 10; ++channels)
        EXPECT_EQ(DefaultChannelMask(channels), masks[channels]) << channels;
    EXPECT_EQ(DefaultChannelMask(-1), 0u);
    EXPECT_EQ(Speakers(0, 6), (std::vector<uint32_t>{spFrontLeft, spFrontRight, spFrontCenter, spLowFrequency,
                                                     spBackLeft, spBackRight}));
}

TEST(ChannelLayout, ChannelsTakeTheMaskBitsFromTheLowestUp) {
    // 5.1 with side surrounds; a mask with fewer bits than channels leaves the rest without a position,
    // and bits beyond the channel count play no part.
    EXPECT_EQ(Speakers(0x60F, 6), (std::vector<uint32_t>{spFrontLeft, spFrontRight, spFrontCenter,
                                                         spLowFrequency, spSideLeft, spSideRight}));
    EXPECT_EQ(Speakers(0x104, 3), (std::vector<uint32_t>{spFrontCenter, spBackCenter, 0}));
    EXPECT_EQ(Speakers(0x3F, 2), (std::vector<uint32_t>{spFrontLeft, spFrontRight}));
    EXPECT_EQ(Speakers(0, 10)[8], 0u);
    EXPECT_EQ(SpeakerOfChannel(0x3, 2, 2), 0u);
    EXPECT_EQ(SpeakerOfChannel(0x3, 2, -1), 0u);
}

} // namespace
