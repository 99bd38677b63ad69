// TTruePeak: the true peak of interleaved float frames, from the samples and the values between them
// (oversampled four times below 96 kHz, twice below 192 kHz), with a sharp windowed-sinc interpolator.
#pragma once

#include <cstdint>
#include <vector>

class TTruePeak {
public:
    // Starts a new measure of Channels at SampleRate.
    void Reset(int32_t Channels, int32_t SampleRate);
    // Frames interleaved frames, full scale at +-1.0.
    void Add(const float* Samples, int32_t Frames);
    // Ends the measure, counting the values after the last sample too: the peak, linear, the highest of
    // every channel. Called once, after the last Add.
    double Finish();

    // Taps of each phase of the interpolator.
    static constexpr int32_t Taps = 24;
    // Positions worked out together; the signal keeps as many zeros after its end for the last block.
    static constexpr int32_t Block = 32;

private:
    void Interpolate(float* Signal, int32_t Count);

    int32_t FChannels = 1;
    int32_t FPhases = 4;
    // Rows 1 ... Phases - 1 of the polyphase kernel, tap m of row r at (r - 1) * Taps + m; row 0 is the
    // samples themselves.
    std::vector<float> FKernel;
    // The most one interpolated value can exceed the highest sample of its window by.
    float FGainBound = 1;
    // Per channel: the last Taps - 1 samples, then one chunk, then Block zeros.
    std::vector<std::vector<float>> FSignals;
    float FPeak = 0;
};
