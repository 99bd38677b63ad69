/*
 * Computes test signals in memory, a sine from the frame index and noise from a seeded generator,
 * so tests need no audio files.
 */
#include "support/test_signals.h"

#include <cmath>
#include <numbers>
#include <random>

std::vector<int16_t> SineFrames(int32_t Frames, int32_t Channels, int32_t SampleRate, double Frequency,
                                double Amplitude) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(Frames) * Channels);
    for (int32_t i = 0; i < Frames; ++i) {
        // The phase comes from i, not from a running sum, so rounding errors do not add up over a
        // long signal.
        const double value = Amplitude * std::sin(2 * std::numbers::pi * Frequency * i / SampleRate);
        samples.insert(samples.end(), static_cast<size_t>(Channels),
                       static_cast<int16_t>(std::lround(value)));
    }
    return samples;
}

std::vector<int16_t> NoiseFrames(int32_t Frames, int32_t Channels, uint32_t Seed, int32_t Amplitude) {
    // The engine's sequence for a Seed is fixed by the standard; how the distribution maps it is
    // up to the library.
    std::mt19937 generator(Seed);
    std::uniform_int_distribution<int32_t> distribution(-Amplitude, Amplitude);
    std::vector<int16_t> samples(static_cast<size_t>(Frames) * Channels);
    for (auto& sample : samples)
        sample = static_cast<int16_t>(distribution(generator));
    return samples;
}
