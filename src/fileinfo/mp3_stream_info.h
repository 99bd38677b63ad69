// TMP3StreamInfo: an MP3 file's stream information (play length, bit rate, sampling rate, mono flag) from its
// first frame and, in variable-bitrate files, the Xing/Info or VBRI header that frame carries.
#pragma once

#include <cstdint>
#include <string>

class TMP3StreamInfo {
public:
    TMP3StreamInfo() = default;

    // True when an MPEG audio stream was found; raises EFOpenError when the file cannot be opened.
    // Reads a few kilobytes: the leading ID3v2 tag's header, the start of the stream and the trailing tags.
    bool ReadFileInfo(const std::string& FileName);

    bool IsValid() const { return FSampleRate != 0; }
    // Why the file has no usable stream, for the list to tell; empty when it has one.
    const std::string& RefusalReason() const { return FRefusalReason; }
    // Seconds, not rounded, and to the nearest whole second (halves to even); 0 when not valid.
    double PlayTime() const { return FPlayTime; }
    int32_t PlayLength() const;
    // kbit/s: the frame header's rate, or the average over the stream when a Xing/Info or VBRI header gives
    // it.
    int32_t BitRate() const { return FBitRate; }
    // Hz.
    int32_t SampleRate() const { return FSampleRate; }
    // True when the channel mode is single channel.
    bool IsMono() const { return FIsMono; }

private:
    double FPlayTime = 0;
    int32_t FBitRate = 0;
    int32_t FSampleRate = 0;
    bool FIsMono = false;
    std::string FRefusalReason;
};
