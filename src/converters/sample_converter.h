// TSampleConverter: turns 16-bit samples into 8-bit ones or 8-bit samples into 16-bit ones, or 16-bit
// samples into 24- or 32-bit ones or 32-bit float, for any channel count.
#pragma once

#include "converters/in_place_converter.h"

class TSampleConverter : public TInPlaceConverter {
public:
    using TInPlaceConverter::TInPlaceConverter;

    int32_t BitsPerSample() override {
        if (FWideBits != 0)
            return FWideBits;
        return RequireInput().BitsPerSample() == 16 ? 8 : 16;
    }
    int32_t Channels() override { return RequireInput().Channels(); }
    int32_t SampleRate() override { return RequireInput().SampleRate(); }

    // 0 (the default): 16 bits become 8 and 8 bits 16. 24 or 32: 16-bit input becomes samples of that size,
    // exactly (the low bytes zero), or with Float 32-bit IEEE float. Other values, and changes during a
    // run, are ignored.
    void SetWideSize(int32_t Bits, bool Float = false);
    bool FloatSamples() const noexcept { return FWideFloat; }

protected:
    TUnitBytes PrepareUnits() override;
    int32_t Convert(int32_t Bytes) override;

private:
    bool FNarrows = false;
    int32_t FWideBits = 0;
    bool FWideFloat = false;
};
