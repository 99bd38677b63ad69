// TWAVfile: the file list's WAV header information (format, channel layout, sample rate, playing time), from
// the RIFF WAVE chunk walk the WAV reader uses, without reading audio.
#pragma once

#include "fileinfo/channel_layout_name.h"

#include <cstdint>
#include <string>

class TWAVfile {
public:
    TWAVfile() = default;

    // True when the file could be opened and read, whether or not its header is usable (see IsValid).
    bool ReadFileInfo(const std::string& FileName);

    bool IsValid() const { return FIsValid; }
    // What makes the header unusable, for the list to tell ("no \"data\" chunk", "a sampling rate of 0 Hz"
    // ...); empty when it is valid or the file could not be read.
    const std::string& RefusalReason() const { return FRefusalReason; }
    // The format tag; for WAVE_FORMAT_EXTENSIBLE the tag of its sub-format.
    uint16_t FormatTag() const { return FFormatTag; }
    uint8_t ChannelCount() const { return FChannelCount; }
    uint32_t SampleRate() const { return FSampleRate; }
    uint32_t ByteRate() const { return FByteRate; }
    // The whole frames of uncompressed data; for ADPCM the frames the WAV reader delivers ("fact"'s count
    // bounded by the blocks the data holds); for other coded formats the count "fact" (or "ds64") states.
    // 0 when none is known.
    uint64_t FrameCount() const { return FFrameCount; }
    // Where the audio data starts, and how many of its bytes the file holds.
    uint64_t HeaderLength() const { return FHeaderLength; }
    uint64_t DataBytes() const { return FDataBytes; }
    // RIFF size + 8 (from "ds64" for RF64).
    uint64_t DeclaredFileSize() const { return FDeclaredFileSize; }

    // Seconds, not rounded: the frames over the rate, else the data over the byte rate; 0 when not valid.
    double PlayTime() const;
    // "Windows PCM", "DVI/IMA ADPCM" ...; empty for codes without a name.
    std::string FormatName() const;
    std::string ChannelLayoutName() const { return ::ChannelLayoutName(FChannelCount); }

private:
    void Reset();

    bool FIsValid = false;
    std::string FRefusalReason;
    uint16_t FFormatTag = 0;
    uint8_t FChannelCount = 0;
    uint32_t FSampleRate = 0;
    uint32_t FByteRate = 0;
    uint64_t FFrameCount = 0;
    uint64_t FHeaderLength = 0;
    uint64_t FDataBytes = 0;
    uint64_t FDeclaredFileSize = 0;
};
