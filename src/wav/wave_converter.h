// TWaveConverter: a memory stream that holds the audio of an MPEG layer 3 WAV file, converts it to PCM with
// the audio compression manager and writes the PCM out as a WAV image.
#pragma once

#include "platform/streams.h"
#include "wav/acm.h"

#include <array>
#include <cstdint>
#include <limits>

class TWaveConverter : public TMemoryStream {
public:
    static constexpr uint32_t FormatRecordSize = 129;
    using TFormatRecord = std::array<uint8_t, FormatRecordSize>;
    // The most PCM a WAV image may hold: the conversion keeps all of it in memory, with 32-bit lengths.
    static constexpr uint32_t MaxPcmBytes = std::numeric_limits<int32_t>::max() - 44;

    TWaveConverter();

    // Takes the format and the data of the RIFF WAVE file at the stream's position, looking for chunk IDs
    // with a window that moves one byte at a time; loads nothing unless the file starts with exactly "RIFF"
    // and "WAVE". A "fmt " body longer than a format record is not taken.
    void LoadRiffStream(TStream& Stream);
    // 0 once the contents are the PCM of PcmFormat (only the PCM produced), otherwise the result of the
    // call that failed.
    MMRESULT ConvertToPcm();
    // Writes the 44-byte PCM header and the contents into Stream, which is empty; leaves it at offset 8.
    void SaveRiffStream(TStream& Stream);

    // The largest format record the compression manager reports.
    uint32_t MaxFormatBytes = 0;
    // The "fmt " body of the source; after the conversion the PCM format.
    TFormatRecord SourceFormat{};
    // The conversion's target: format tag 1, the rest filled in by the suggestion.
    TFormatRecord PcmFormat{};

private:
    // 8 bytes of the walked stream at Offset (from where the walk began), from a block read ahead.
    const uint8_t* Window(TStream& Stream, int64_t Start, int64_t Offset);

    std::array<uint8_t, 4096> FBlock{};
    int64_t FBlockOffset = 0;
    int32_t FBlockLength = 0;
};
