// TInPlaceConverter: base of the converters that rewrite each chunk in place in one 32768-byte work buffer
// (channel count and sample size), each unit of input (a sample or a frame) becoming one unit of output.
#pragma once

#include "pipeline/audio_converter.h"

#include <array>

class TInPlaceConverter : public TAudioConverter {
public:
    using TAudioConverter::TAudioConverter;

protected:
    static constexpr int32_t WorkBytes = 32768;

    struct TUnitBytes {
        int32_t In;
        int32_t Out;
    };
    // Fixes this run's conversion once Input has begun: the bytes of one input unit and of what it becomes,
    // each at least 1 and at most WorkBytes.
    virtual TUnitBytes PrepareUnits() = 0;

    void PrepareConversion() override;
    uint8_t* ChunkBuffer() override { return FWork.data(); }
    // Whole units only, as many as leave room for their output, so no unit is split between two chunks.
    int32_t ChunkSize() override { return FChunkSize; }
    const uint8_t* OutputBuffer() override { return FWork.data(); }

    std::array<uint8_t, WorkBytes> FWork{};

private:
    int32_t FChunkSize = WorkBytes;
};
