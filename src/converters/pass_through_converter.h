// TPassThroughConverter: base of the stages that hand on the signal in its own shape (same rate, channels
// and sample size), looking at or rewriting every sample of each chunk in place.
#pragma once

#include "converters/in_place_converter.h"

#include <atomic>

// How one sample is stored: 1 byte unsigned, 2, 3 or 4 bytes signed little-endian, or a 32-bit float with
// full scale at +-1.0.
struct TSampleLayout {
    int32_t Bytes = 2;
    bool Float = false;
};

class TPassThroughConverter : public TInPlaceConverter {
public:
    using TInPlaceConverter::TInPlaceConverter;

    int32_t BitsPerSample() override { return RequireInput().BitsPerSample(); }
    int32_t Channels() override { return RequireInput().Channels(); }
    int32_t SampleRate() override { return RequireInput().SampleRate(); }

    // True when 32-bit samples are floats rather than integers; the pipeline's parameters cannot tell.
    // Ignored while Busy.
    bool FloatSamples() const noexcept { return FFloatSamples; }
    void SetFloatSamples(bool Value);

protected:
    // Called once Input has begun, with this run's shape; raises to refuse the run.
    virtual void PrepareStage(TSampleLayout Layout, int32_t Channels, int32_t SampleRate) = 0;

    // Whole frames: raises "Cannot pass on audio of <bits> bits and <n> channels." for a shape it cannot
    // take apart.
    TUnitBytes PrepareUnits() override;

private:
    std::atomic<bool> FFloatSamples{false};
};
