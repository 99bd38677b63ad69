// Where each channel of a WAV frame (L, R, C, LFE, back, side: the order of the WAV channel mask) stands in
// a Vorbis frame (L, C, R, surrounds, LFE last), for the channel counts that Vorbis gives a layout: the
// reader and the encoder map through the same table, in opposite directions.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t MaxVorbisMappedChannels = 8;

using TVorbisChannelMap = std::array<uint8_t, MaxVorbisMappedChannels>;

// VorbisChannelOfWav[n][w]: the Vorbis channel that carries WAV channel w of an n-channel frame.
inline constexpr std::array<TVorbisChannelMap, MaxVorbisMappedChannels + 1> VorbisChannelOfWav{{
    {},
    {0},
    {0, 1},
    {0, 2, 1},                // L R C         from L C R
    {0, 1, 2, 3},             // L R BL BR     from L R BL BR
    {0, 2, 1, 3, 4},          // L R C BL BR   from L C R BL BR
    {0, 2, 1, 5, 3, 4},       // 5.1: L R C LFE BL BR from L C R BL BR LFE
    {0, 2, 1, 6, 5, 3, 4},    // 6.1: L R C LFE BC SL SR from L C R SL SR BC LFE
    {0, 2, 1, 7, 5, 6, 3, 4}, // 7.1: L R C LFE BL BR SL SR from L C R SL SR BL BR LFE
}};

// True when frames of this many channels are laid out alike in both orders (and beyond eight channels, where
// Vorbis leaves the order to the application).
constexpr bool VorbisOrderIsWavOrder(int32_t Channels) {
    return Channels <= 2 || Channels == 4 || Channels > MaxVorbisMappedChannels;
}
