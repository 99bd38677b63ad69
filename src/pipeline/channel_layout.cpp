/*
 * Looks up the usual speaker mask of a channel count and picks one channel's speaker bit out of a
 * mask.
 */
#include "pipeline/channel_layout.h"

#include <array>
#include <cstddef>

uint32_t DefaultChannelMask(int32_t Channels) {
    constexpr uint32_t front = spFrontLeft | spFrontRight;
    constexpr uint32_t fiveOne = front | spFrontCenter | spLowFrequency | spBackLeft | spBackRight;
    constexpr std::array<uint32_t, 9> masks = {
        0,
        spFrontCenter,
        front,
        front | spFrontCenter,
        front | spBackLeft | spBackRight,
        front | spFrontCenter | spBackLeft | spBackRight,
        fiveOne,
        front | spFrontCenter | spLowFrequency | spBackCenter | spSideLeft | spSideRight,
        fiveOne | spSideLeft | spSideRight,
    };
    return Channels >= 0 && Channels < static_cast<int32_t>(masks.size())
               ? masks[static_cast<size_t>(Channels)]
               : 0;
}

uint32_t SpeakerOfChannel(uint32_t Mask, int32_t Channels, int32_t Index) {
    uint32_t bits = Mask != 0 ? Mask : DefaultChannelMask(Channels);
    if (Index < 0 || Index >= Channels)
        return 0;
    for (int32_t i = 0; i < Index && bits != 0; ++i)
        bits &= bits - 1; // drop the lowest set bit
    // Keeps the lowest bit left: for mask 0x33 and Index 2 the loop leaves 0x30, and the result is
    // 0x10, spBackLeft. A mask with too few bits has run down to 0, which stays 0.
    return bits & (~bits + 1);
}
