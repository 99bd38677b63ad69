// TWAVfile: the file list's WAV header information (format, channel layout, sample rate, playing time), read
// from the header's fixed offsets without walking the chunks.
#pragma once

#include <cstdint>
#include <string>

class TWAVfile {
public:
    TWAVfile() = default;

    // True when the file could be opened and read, whether or not its header is usable (see IsValid).
    bool ReadFileInfo(const std::string& FileName);

    bool IsValid() const { return FIsValid; }
    uint16_t FormatTag() const { return FFormatTag; }
    uint8_t ChannelCount() const { return FChannelCount; }
    uint32_t SampleRate() const { return FSampleRate; }
    uint32_t ByteRate() const { return FByteRate; }
    uint16_t BlockAlignment() const { return FBlockAlignment; }
    uint32_t FrameCount() const { return FFrameCount; }
    uint32_t HeaderLength() const { return FHeaderLength; }
    uint32_t DeclaredFileSize() const { return FDeclaredFileSize; }

    // Seconds, not rounded; 0 when not valid.
    double PlayTime() const;
    // "Windows PCM", "DVI/IMA ADPCM" ...; empty for codes without a name.
    std::string FormatName() const;
    // "Unknown", "Mono", "Stereo" or "Multichannel".
    std::string ChannelLayoutName() const;

private:
    void Reset();

    bool FIsValid = false;
    uint16_t FFormatTag = 0;
    uint8_t FChannelCount = 0;
    uint32_t FSampleRate = 0;
    uint32_t FByteRate = 0;
    uint16_t FBlockAlignment = 0;
    uint32_t FFrameCount = 0;
    uint32_t FHeaderLength = 0;
    uint32_t FDeclaredFileSize = 0;
};
