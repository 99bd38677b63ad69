// libmad's fixed-point samples turned into 16-bit PCM, the one conversion every MP3 decoding shares.
#pragma once

#include <mad.h>

#include <cstdint>

// 28 fraction bits, 1.0 = 0x10000000: clipped to [-1, 1), then shifted down, which rounds towards minus
// infinity.
constexpr int16_t MadFixedToSample(mad_fixed_t Sample) {
    if (Sample >= MAD_F_ONE)
        Sample = MAD_F_ONE - 1;
    if (Sample < -MAD_F_ONE)
        Sample = -MAD_F_ONE;
    return static_cast<int16_t>(Sample >> (MAD_F_FRACBITS + 1 - 16));
}
