// Signals for loudness tests (pink noise, a sine, silence with a click), written as WAV files in any sample
// layout, and ffmpeg's ebur128 filter as the independent measure of a file's loudness and true peak.
#pragma once

#include "support/scratch_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Interleaved samples with full scale at +-1.0.
struct TLoudnessSignal {
    std::vector<double> Samples;
    int32_t Channels = 2;
    int32_t Rate = 44100;
    uint32_t Mask = 0;
};

// Pink noise (a sum of first-order filters over white noise), independent on every channel.
TLoudnessSignal PinkNoise(double Seconds, int32_t Channels, int32_t Rate, double Amplitude, uint32_t Seed);
TLoudnessSignal Sine(double Seconds, int32_t Channels, int32_t Rate, double Frequency, double Amplitude);
// Stereo silence with a short click in its middle.
TLoudnessSignal SilenceWithClick(double Seconds, int32_t Rate);
TLoudnessSignal Concatenated(const std::vector<TLoudnessSignal>& Parts);

struct TSampleShape {
    int32_t Bits = 16;
    bool Float = false;
};
// The samples as a WAV data chunk holds them in Shape.
std::vector<uint8_t> EncodeSamples(const TLoudnessSignal& Signal, TSampleShape Shape);
// A WAV file of Data (samples in Shape), extensible for more than two channels or more than 16 bits.
std::string WriteLoudnessWav(const TScratchDir& Dir, const std::string& Name, const TLoudnessSignal& Signal,
                             TSampleShape Shape, const std::vector<uint8_t>& Data);
std::string WriteLoudnessWav(const TScratchDir& Dir, const std::string& Name, const TLoudnessSignal& Signal,
                             TSampleShape Shape = {});

struct TPeerMeasure {
    double Lufs;
    double PeakDb;
};
// ffmpeg's ebur128 filter with true peak: the integrated loudness and the peak of its summary; nothing when
// ffmpeg is missing or failed. Its log goes into Dir.
std::optional<TPeerMeasure> FfmpegMeasure(const TScratchDir& Dir, const std::string& Path);
// 0.1 dB, plus the half step of the one decimal that ffmpeg's summary shows.
constexpr double PeerTolerance = 0.1 + 0.05;
