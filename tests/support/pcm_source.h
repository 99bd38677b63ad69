// TPcmSource: a pipeline source that hands out given 16-bit PCM (or any bytes) with a chosen shape, in
// pieces of a given size, for tests that feed real audio through an output.
#pragma once

#include "pipeline/audio_input.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TPcmSource : public TAudioInput {
public:
    // Samples are interleaved frames of Channels samples.
    TPcmSource(TComponent* AOwner, const std::vector<int16_t>& Samples, int32_t Channels, int32_t SampleRate);

    int32_t BitsPerSample() override { return Bits; }
    int32_t Channels() override { return ChannelCount; }
    int32_t SampleRate() override { return Rate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    void BeginReading() override;
    void EndReading() override;

    // The data as delivered, little-endian.
    std::vector<uint8_t> Bytes;
    int32_t Bits = 16;
    int32_t ChannelCount;
    int32_t Rate;
    int32_t PieceSize = 1 << 30; // at most this many bytes per ReadData
    bool UnknownSize = false;    // report Size -1
    std::atomic<int32_t> Begins{0};
    std::atomic<int32_t> Ends{0};
};
