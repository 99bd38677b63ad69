// TFFmpegFileInfo: the file list's information about a file that FFmpeg's libraries read (codec, bitrate,
// sample rate, channels, playing time), or why it cannot be converted.
#pragma once

#include <cstdint>
#include <string>

class TFFmpegFileInfo {
public:
    // True when the file's first audio stream can be decoded; false with RefusalReason() set otherwise,
    // also when FFmpeg's libraries are missing. Raises EFOpenError when the file cannot be opened.
    bool ReadFileInfo(const std::string& FileName);

    bool IsValid() const noexcept { return FRefusal.empty() && FSampleRate > 0; }
    // Why the file cannot be converted, to follow "The file "<name>"" (or a missing library's message);
    // empty when it can.
    const std::string& RefusalReason() const noexcept { return FRefusal; }
    int32_t SampleRate() const noexcept { return FSampleRate; }
    int32_t ChannelCount() const noexcept { return FChannels; }
    // kbit/s to the nearest integer (halves to even), 0 when FFmpeg knows no bitrate.
    int32_t Kbps() const noexcept { return FKbps; }
    // Seconds, not rounded; 0 when the file states no length.
    double PlayTime() const noexcept { return FPlayTime; }
    // The file list's "format" text: "Aac 256kb 44100Hz Stereo"; PCM is named by its container ("Aiff").
    std::string Description() const;

private:
    std::string FRefusal;
    std::string FName;
    int32_t FSampleRate = 0;
    int32_t FChannels = 0;
    int32_t FKbps = 0;
    double FPlayTime = 0;
};
