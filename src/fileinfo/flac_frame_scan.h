// Measuring a FLAC stream whose STREAMINFO gives no sample count (written where the encoder could not seek
// back, as to a pipe): the last frame header in the file's tail, checked by its CRC-8, tells where the
// stream ends. Serves the file list's length and the FLAC source's progress alike.
#pragma once

#include "platform/streams.h"

#include <cstdint>

struct TFlacStreamShape {
    int32_t Channels = 0;
    int32_t BitsPerSample = 0;
    // STREAMINFO's smallest and largest block sizes; equal in a stream of fixed-size blocks.
    int32_t MinBlockSize = 0;
    int32_t MaxBlockSize = 0;
};

// The samples (per channel) up to the end of the last frame whose header lies between AudioOffset and
// FileSize; 0 when no frame header of that stream is found in the tail.
int64_t MeasureFlacSamples(TStream& File, int64_t AudioOffset, int64_t FileSize,
                           const TFlacStreamShape& Shape);
