// Test signals as interleaved 16-bit frames: a sine on every channel and a reproducible white noise.
#pragma once

#include <cstdint>
#include <vector>

std::vector<int16_t> SineFrames(int32_t Frames, int32_t Channels, int32_t SampleRate, double Frequency,
                                double Amplitude = 16000);
std::vector<int16_t> NoiseFrames(int32_t Frames, int32_t Channels, uint32_t Seed, int32_t Amplitude = 16000);
