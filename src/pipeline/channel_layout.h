// Channel layouts of interleaved frames in WAV order: the speaker positions of a WAVE_FORMAT_EXTENSIBLE
// channel mask, the usual layout of each channel count, and the position of each channel of a frame.
#pragma once

#include <cstdint>

// The mask bits; the channels of a frame take the positions of the set bits from the lowest up.
enum TSpeaker : uint32_t {
    spFrontLeft = 0x1,
    spFrontRight = 0x2,
    spFrontCenter = 0x4,
    spLowFrequency = 0x8,
    spBackLeft = 0x10,
    spBackRight = 0x20,
    spFrontLeftOfCenter = 0x40,
    spFrontRightOfCenter = 0x80,
    spBackCenter = 0x100,
    spSideLeft = 0x200,
    spSideRight = 0x400,
    spTopCenter = 0x800,
    spTopFrontLeft = 0x1000,
    spTopFrontCenter = 0x2000,
    spTopFrontRight = 0x4000,
    spTopBackLeft = 0x8000,
    spTopBackCenter = 0x10000,
    spTopBackRight = 0x20000,
};

// The layout a frame of Channels has when no mask says otherwise: mono is a centre, then stereo, 3.0,
// quadraphonic, 5.0, 5.1, 6.1 and 7.1 (the layouts Vorbis defines, in WAV order); 0 beyond eight.
uint32_t DefaultChannelMask(int32_t Channels);

// The speaker bit of channel Index (from 0) of a frame of Channels under Mask, where a Mask of 0 stands for
// the default layout; 0 for a channel the mask leaves without a position.
uint32_t SpeakerOfChannel(uint32_t Mask, int32_t Channels, int32_t Index);
