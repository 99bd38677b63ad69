// TRateChange: the stretches of a decoded stream whose sample rate is not the stream's first rate, gathered
// and resampled to that rate with the pipeline's rate converter, so that joined files of several rates are
// never written at the wrong speed.
#pragma once

#include "platform/streams.h"

#include <cstdint>
#include <vector>

class TRateChange {
public:
    // Frames of Channels 16-bit samples at FirstRate are what the output takes.
    TRateChange(int32_t FirstRate, int32_t Channels) : FFirstRate(FirstRate), FChannels(Channels) {}

    // True while a stretch of another rate is being gathered.
    bool Gathering() const { return !FStretch.empty(); }
    // Gathers Count bytes of PCM at Rate (not the first rate); a stretch of yet another rate is resampled and
    // written to Output first. Returns the bytes written.
    int64_t Add(const uint8_t* Pcm, int32_t Count, int32_t Rate, TStream& Output);
    // Resamples the gathered stretch to the first rate and writes it to Output; returns the bytes written.
    int64_t Flush(TStream& Output);

private:
    const int32_t FFirstRate;
    const int32_t FChannels;
    int32_t FStretchRate = 0;
    std::vector<uint8_t> FStretch;
};
