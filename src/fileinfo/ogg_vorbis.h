// TOggVorbis: the file list's Ogg Vorbis information (channels, sample rate, nominal bitrate, playing time),
// read from the first page, the identification packet and the last page near the end, without decoding.
#pragma once

#include "fileinfo/channel_layout_name.h"

#include <cstdint>
#include <string>

class TOggVorbis {
public:
    TOggVorbis() = default;

    // True when the file is an Ogg Vorbis stream; raises EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);

    int64_t FileLength() const { return FFileLength; }
    uint8_t ChannelCount() const { return FChannelCount; }
    int32_t SampleRate() const { return FSampleRate; }
    uint16_t NominalKbps() const { return FNominalKbps; }
    // The last page's whole granule position: hours of audio pass 2^31 samples.
    int64_t SampleCount() const { return FSampleCount; }
    int32_t LeadingTagSize() const { return FLeadingTagSize; }

    // Seconds, not rounded: from the last granule position, else estimated from the nominal bitrate.
    double PlayTime() const;
    uint16_t AverageKbps() const;
    bool IsValid() const;
    // Why the file is not valid, for the list to tell; empty when it is.
    std::string RefusalReason() const;
    std::string ChannelLayoutName() const { return ::ChannelLayoutName(FChannelCount); }

private:
    bool FIsOggVorbis = false;
    int64_t FFileLength = 0;
    uint8_t FChannelCount = 0;
    int32_t FSampleRate = 0;
    uint16_t FNominalKbps = 0;
    int64_t FSampleCount = 0;
    int32_t FLeadingTagSize = 0;
};
