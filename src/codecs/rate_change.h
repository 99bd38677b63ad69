// TRateChange: the stretches of a decoded stream whose sample rate is not the stream's first rate, resampled
// to that rate with the pipeline's rate converter as they arrive, so that joined files of several rates are
// never written at the wrong speed. It holds a bounded look-ahead, never a whole stretch.
#pragma once

#include "platform/streams.h"

#include <cstdint>
#include <memory>

class TRateConverter;

class TRateChange {
public:
    // Frames of Channels 16-bit samples at FirstRate are what the output takes.
    TRateChange(int32_t FirstRate, int32_t Channels);
    ~TRateChange();

    // True while a stretch of another rate is under way.
    bool Gathering() const;
    // Resamples Count bytes of PCM at Rate (not the first rate), writing to Output what the filter can make
    // of them so far; a stretch of yet another rate is ended first. Returns the bytes written.
    int64_t Add(const uint8_t* Pcm, int32_t Count, int32_t Rate, TStream& Output);
    // Ends the stretch: the rest of it and the filter's tail go to Output; returns the bytes written.
    int64_t Flush(TStream& Output);

private:
    class TStretchSource;
    // Hands the converter's output to Output while the source holds enough look-ahead (all of it when
    // Ending).
    int64_t Pump(TStream& Output, bool Ending);

    const int32_t FFirstRate;
    const int32_t FChannels;
    int32_t FStretchRate = 0;
    std::unique_ptr<TStretchSource> FSource;
    std::unique_ptr<TRateConverter> FConverter;
};
