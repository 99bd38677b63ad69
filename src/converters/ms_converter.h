// TMSConverter: turns 16-bit stereo into mono (the mean of the two channels) or mono into stereo.
#pragma once

#include "converters/in_place_converter.h"

#include <atomic>

enum TMSConverterMode { msmMonoToBoth = 0, msmMonoToLeft = 1, msmMonoToRight = 2 };

class TMSConverter : public TInPlaceConverter {
public:
    using TInPlaceConverter::TInPlaceConverter;

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return RequireInput().Channels() == 1 ? 2 : 1; }
    int32_t SampleRate() override { return RequireInput().SampleRate(); }

    // Where a mono sample goes in the stereo frame; read at every chunk.
    TMSConverterMode Mode() const noexcept { return FMode; }
    void SetMode(TMSConverterMode Value) { FMode = Value; }

protected:
    bool HalvesData() override { return RequireInput().Channels() == 2; }
    int32_t Convert(int32_t Bytes) override;

private:
    std::atomic<TMSConverterMode> FMode{msmMonoToBoth};
};
