// Helpers for driving converters on the test thread: a source of given bytes that records what it was
// asked for, 16-bit sample packing, and one whole read of a converter.
#pragma once

#include "pipeline/audio_input.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class TBytesSource : public TAudioInput {
public:
    TBytesSource(std::vector<uint8_t> AData, int32_t ABits, int32_t AChannels, int32_t ARate)
        : TAudioInput(nullptr), Data(std::move(AData)), Bits(ABits), ChannelCount(AChannels), Rate(ARate) {}

    int32_t BitsPerSample() override { return Bits; }
    int32_t Channels() override { return ChannelCount; }
    int32_t SampleRate() override { return Rate; }
    uint32_t ChannelMask() override { return Mask; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    void BeginReading() override;
    void EndReading() override { FBusy = false; }

    std::vector<uint8_t> Data;
    int32_t Bits;
    int32_t ChannelCount;
    int32_t Rate;
    uint32_t Mask = 0;
    int32_t PieceSize = std::numeric_limits<int32_t>::max(); // at most this many bytes per ReadData
    bool UnknownSize = false;                                // report Size -1
    std::vector<int32_t> Requests;                           // the BufferSize of every ReadData
};

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& Samples);
std::vector<int16_t> Samples16(const std::vector<uint8_t>& Bytes);

// BeginReading, ReadData with ReadSize until it gives 0, EndReading: everything delivered. Pieces, when
// given, receives the size of every non-empty ReadData.
std::vector<uint8_t> ReadAll(TAudioInput& Input, int32_t ReadSize = 65536,
                             std::vector<int32_t>* Pieces = nullptr);

// Index of the first element where the two differ (a missing element counts), -1 when equal.
int64_t FirstDifference(const std::vector<int16_t>& A, const std::vector<int16_t>& B);

// The message of the EAudioException that Call raises, "no error" when it raises none.
std::string ErrorOf(const std::function<void()>& Call);
