// TSampleConverter: turns 16-bit samples into 8-bit ones or 8-bit samples into 16-bit ones, for any
// channel count.
#pragma once

#include "converters/in_place_converter.h"

class TSampleConverter : public TInPlaceConverter {
public:
    using TInPlaceConverter::TInPlaceConverter;

    int32_t BitsPerSample() override { return RequireInput().BitsPerSample() == 16 ? 8 : 16; }
    int32_t Channels() override { return RequireInput().Channels(); }
    int32_t SampleRate() override { return RequireInput().SampleRate(); }

protected:
    TUnitBytes PrepareUnits() override;
    int32_t Convert(int32_t Bytes) override;

private:
    bool FNarrows = false;
};
