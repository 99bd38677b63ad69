/*
 * Gives each channel a pair of side gains from its speaker position, folds the pair into Left when
 * the target is mono, and then divides all gains by one common peak so that neither output's sum
 * exceeds 1.
 */
#include "converters/channel_mix.h"

#include "pipeline/channel_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinusThreeDb = 0.70710678118654752;

TChannelGains StereoGains(uint32_t Speaker) {
    switch (Speaker) {
    case spFrontLeft:
    case spFrontLeftOfCenter:
        return {1, 0};
    case spFrontRight:
    case spFrontRightOfCenter:
        return {0, 1};
    case spFrontCenter:
        return {MinusThreeDb, MinusThreeDb};
    case spLowFrequency:
        return {0, 0};
    case spBackLeft:
    case spSideLeft:
    case spTopFrontLeft:
    case spTopBackLeft:
        return {MinusThreeDb, 0};
    case spBackRight:
    case spSideRight:
    case spTopFrontRight:
    case spTopBackRight:
        return {0, MinusThreeDb};
    default:
        // A surround in the middle (back, top) is shared by both sides, -3 dB each; so is a channel the
        // layout gives no position, rather than losing it.
        return {0.5, 0.5};
    }
}

} // namespace

void DownmixGains(uint32_t Mask, int32_t Channels, int32_t OutChannels, std::vector<TChannelGains>& Gains) {
    Gains.resize(static_cast<size_t>(std::max(Channels, 0)));
    double left = 0;
    double right = 0;
    for (int32_t i = 0; i < Channels; ++i) {
        TChannelGains& gains = Gains[static_cast<size_t>(i)];
        gains = StereoGains(SpeakerOfChannel(Mask, Channels, i));
        // The halving keeps the sides' balance: a front left of {1, 0} enters mono at 0.5, a
        // centre at 0.707.
        if (OutChannels == 1)
            gains = {(gains.Left + gains.Right) / 2, 0};
        left += std::abs(gains.Left);
        right += std::abs(gains.Right);
    }
    // One divisor serves both sides, so the balance between channels survives. Front left, centre
    // and one left surround add up to 1 + 0.707 + 0.707 = 2.414, which brings front left down to
    // 0.414. Sums of 1 or less are left alone, which also avoids dividing by zero.
    const double peak = std::max(left, right);
    if (peak > 1)
        for (TChannelGains& gains : Gains)
            gains = {gains.Left / peak, gains.Right / peak};
}
