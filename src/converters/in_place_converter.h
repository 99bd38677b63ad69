// TInPlaceConverter: base of the converters that rewrite each chunk in place in one 32768-byte work buffer,
// halving or doubling its length (channel count and sample size).
#pragma once

#include "pipeline/audio_converter.h"

#include <array>

class TInPlaceConverter : public TAudioConverter {
public:
    using TAudioConverter::TAudioConverter;

protected:
    static constexpr int32_t WorkBytes = 32768;

    // Whether this run's conversion halves the data (otherwise it doubles it); asked once per run.
    virtual bool HalvesData() = 0;

    void PrepareConversion() override;
    uint8_t* ChunkBuffer() override { return FWork.data(); }
    // A doubling conversion reads half a buffer, so its output still fits.
    int32_t ChunkSize() override { return FHalves ? WorkBytes : WorkBytes / 2; }
    const uint8_t* OutputBuffer() override { return FWork.data(); }

    std::array<uint8_t, WorkBytes> FWork{};
    bool FHalves = false;
};
