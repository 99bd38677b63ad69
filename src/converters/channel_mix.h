// Downmix gains: how much of each channel of a frame goes into mono, or into the left and right of stereo.
#pragma once

#include <cstdint>
#include <vector>

// Mono uses Left only.
struct TChannelGains {
    double Left = 0;
    double Right = 0;
};

// One entry per channel of a frame of Channels laid out by Mask (0: the default layout), for OutChannels 1
// or 2. The coefficients of ITU-R BS.775: front left and right in full, centre and surrounds at -3 dB, the
// LFE channel left out; mono is the mean of that stereo. Then all are scaled down together so that no
// output sample can exceed full scale.
void DownmixGains(uint32_t Mask, int32_t Channels, int32_t OutChannels, std::vector<TChannelGains>& Gains);
