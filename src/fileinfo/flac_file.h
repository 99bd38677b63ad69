// TFLACfile: the file list's FLAC information (sample rate, channels, bits per sample, sample count, playing
// time, average bitrate), read from the STREAMINFO block without decoding.
#pragma once

#include <cstdint>
#include <string>

class TFLACfile {
public:
    TFLACfile() = default;

    // True when the file is a FLAC stream (after any leading ID3v2 tag) with a STREAMINFO block; raises
    // EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);

    int64_t FileLength() const { return FFileLength; }
    int32_t SampleRate() const { return FSampleRate; }
    uint8_t ChannelCount() const { return FChannelCount; }
    uint8_t BitsPerSample() const { return FBitsPerSample; }
    // STREAMINFO's count or, where the encoder could not tell, the count the last frame gives; 0 when neither
    // gives one.
    uint64_t SampleCount() const { return FSampleCount; }
    // The count was measured from the frames, not given by STREAMINFO.
    bool SampleCountMeasured() const { return FSampleCountMeasured; }
    // Where the first audio frame starts: after the leading tag and every metadata block.
    int64_t AudioOffset() const { return FAudioOffset; }

    // Seconds, not rounded; 0 without a sample count.
    double PlayTime() const;
    // The audio frames' bytes over the playing time, kbit/s to the nearest integer (halves to even).
    int32_t AverageKbps() const;
    // A rate, 1 to 8 channels, 4 to 32 bits and a playing time.
    bool IsValid() const;

private:
    int64_t FFileLength = 0;
    int32_t FSampleRate = 0;
    uint8_t FChannelCount = 0;
    uint8_t FBitsPerSample = 0;
    uint64_t FSampleCount = 0;
    bool FSampleCountMeasured = false;
    int64_t FAudioOffset = 0;
};
