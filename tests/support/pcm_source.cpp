/*
 * Serves a fixed byte buffer as an audio input: BeginReading rewinds and sets the size, ReadData
 * copies the next piece and moves FPosition on, and EndReading clears the busy flag.
 */
#include "support/pcm_source.h"

#include "support/pcm_bytes.h"

#include <algorithm>
#include <cstring>

TPcmSource::TPcmSource(TComponent* AOwner, const std::vector<int16_t>& Samples, int32_t Channels,
                       int32_t SampleRate)
    : TAudioInput(AOwner), Bytes(PcmBytes(Samples)), ChannelCount(Channels), Rate(SampleRate) {}

int32_t TPcmSource::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    const int64_t left = static_cast<int64_t>(Bytes.size()) - Position();
    // The smallest limit wins; at the end of the data left is 0, so the read returns 0.
    const auto n = static_cast<int32_t>(std::min<int64_t>({BufferSize, PieceSize, left}));
    if (n <= 0)
        return 0;
    std::memcpy(Buffer, Bytes.data() + Position(), static_cast<size_t>(n));
    FPosition += n;
    return n;
}

void TPcmSource::BeginReading() {
    ++Begins;
    FPosition = 0;
    FSize = UnknownSize ? -1 : static_cast<int32_t>(Bytes.size());
    FBusy = true;
}

void TPcmSource::EndReading() {
    ++Ends;
    FBusy = false;
}
