// The average bitrate a file list shows for a compressed stream: its audio bytes over its playing time.
#pragma once

#include "platform/numbers.h"

#include <cstdint>

// Kbit/s (1000 bits) rounded half to even; 0 without a playing time or audio.
inline int32_t AverageKbps(int64_t AudioBytes, double Seconds) {
    if (Seconds <= 0 || AudioBytes < 0)
        return 0;
    return static_cast<int32_t>(RoundHalfEven(static_cast<double>(AudioBytes) / Seconds / 125));
}
