// TOggOpus: the file list's Ogg Opus information (channels, the original sample rate from the header,
// playing time, average bitrate), read from the identification header and the last page, without decoding.
#pragma once

#include <cstdint>
#include <string>

class TOggOpus {
public:
    TOggOpus() = default;

    // True when the file (after any leading ID3v2 tag) starts an Ogg stream whose first packet is an Opus
    // identification header; raises EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);

    int64_t FileLength() const { return FFileLength; }
    uint8_t ChannelCount() const { return FChannelCount; }
    // The rate the audio had before encoding, as the header gives it; 48000 when the header leaves it open.
    int32_t OriginalSampleRate() const { return FInputSampleRate != 0 ? FInputSampleRate : DecodeRate; }
    uint16_t PreSkip() const { return FPreSkip; }
    // Samples at 48000 Hz after the pre-skip; 0 when no last page was found.
    int64_t SampleCount() const { return FSampleCount; }
    int32_t LeadingTagSize() const { return FLeadingTagSize; }

    // Seconds, not rounded.
    double PlayTime() const;
    // The stream's bytes over the playing time, kbit/s to the nearest integer (halves to even).
    int32_t AverageKbps() const;
    // 1 to 8 channels and a playing time.
    bool IsValid() const;

    // Opus always decodes at this rate.
    static constexpr int32_t DecodeRate = 48000;

private:
    int64_t FFileLength = 0;
    uint8_t FChannelCount = 0;
    int32_t FInputSampleRate = 0;
    uint16_t FPreSkip = 0;
    int64_t FSampleCount = 0;
    int32_t FLeadingTagSize = 0;
};
