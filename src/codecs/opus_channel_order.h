// The channel order of Ogg Opus streams of three to eight channels (the Vorbis order) against the order of
// the pipeline's frames (the WAV order), which the Opus reader and writer convert between.
#pragma once

#include <array>
#include <cstdint>

// For Channels channels: element i is the WAV position of the channel that stands at position i in an Opus
// frame. One and two channels keep their order.
inline const std::array<uint8_t, 8>& OpusChannelOrder(int32_t Channels) {
    static const std::array<std::array<uint8_t, 8>, 9> orders{{
        {0, 1, 2, 3, 4, 5, 6, 7},
        {0, 1, 2, 3, 4, 5, 6, 7},
        {0, 1, 2, 3, 4, 5, 6, 7},
        {0, 2, 1, 3, 4, 5, 6, 7}, // L C R
        {0, 1, 2, 3, 4, 5, 6, 7}, // L R BL BR
        {0, 2, 1, 3, 4, 5, 6, 7}, // L C R BL BR
        {0, 2, 1, 4, 5, 3, 6, 7}, // L C R BL BR LFE
        {0, 2, 1, 5, 6, 4, 3, 7}, // L C R SL SR BC LFE
        {0, 2, 1, 6, 7, 4, 5, 3}, // L C R SL SR BL BR LFE
    }};
    return orders[Channels >= 0 && Channels <= 8 ? Channels : 0];
}
