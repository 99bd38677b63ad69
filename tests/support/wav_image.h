// Byte images of RIFF WAVE files for tests: a "fmt " body from its fields, chunks in any order with their
// declared sizes, and a RIFF size that follows the chunks unless it is forced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TWavFormat {
    uint16_t FormatTag = 1;
    uint16_t Channels = 2;
    uint32_t SampleRate = 44100;
    uint32_t ByteRate = 176400;
    uint16_t BlockAlign = 4;
    uint16_t BitsPerSample = 16;
    // Bytes after the 16 standard ones (a cbSize field and what it counts, when wanted).
    std::vector<uint8_t> Extra;
};

// PCM with byte rate and block align derived from the shape.
TWavFormat PcmFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BitsPerSample);

// The body of a "fmt " chunk: the 16 standard bytes and Format.Extra.
std::vector<uint8_t> FormatBody(const TWavFormat& Format);

class TWavImage {
public:
    // A "fmt " chunk with FormatBody(Format).
    TWavImage& Format(const TWavFormat& Format) { return Chunk("fmt ", FormatBody(Format)); }
    // A chunk whose size field is DeclaredSize when given, else the body's length; odd bodies get a pad byte.
    TWavImage& Chunk(const std::string& Id, const std::vector<uint8_t>& Body,
                     std::optional<uint32_t> DeclaredSize = std::nullopt);
    TWavImage& Data(const std::vector<uint8_t>& Body) { return Chunk("data", Body); }
    // Any bytes as they are, for images that are not made of whole chunks.
    TWavImage& Raw(const std::vector<uint8_t>& Bytes);
    TWavImage& RiffSize(uint32_t Size);
    // "RF64" in place of "RIFF" (its size field is then usually 0xFFFFFFFF, with the sizes in "ds64").
    TWavImage& Rf64() {
        FForm = "RF64";
        return *this;
    }

    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint8_t> FBody; // everything after "WAVE"
    std::optional<uint32_t> FRiffSize;
    std::string FForm = "RIFF";
};

// The body of an RF64 "ds64" chunk with an empty table.
std::vector<uint8_t> Ds64Body(uint64_t RiffSize, uint64_t DataSize, uint64_t SampleCount);

// A WAVE_FORMAT_EXTENSIBLE format of the given sub-format tag (1 PCM, 3 float, 6 A-law, 7 mu-law ...).
TWavFormat ExtensibleFormat(uint16_t SubFormatTag, uint16_t Channels, uint32_t SampleRate,
                            uint16_t BitsPerSample, uint16_t ValidBits, uint32_t ChannelMask);

// Appends Value as little-endian bytes.
void PutLE16(std::vector<uint8_t>& Bytes, uint16_t Value);
void PutLE32(std::vector<uint8_t>& Bytes, uint32_t Value);
void PutLE64(std::vector<uint8_t>& Bytes, uint64_t Value);
