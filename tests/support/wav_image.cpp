/*
 * Builds WAVE files in memory, field by field, so that tests can state odd headers as easily as
 * correct ones. PcmFormat and ExtensibleFormat fill a TWavFormat, FormatBody turns it into the
 * body of a "fmt " chunk, and TWavImage appends chunks to FBody in the order of the calls. The
 * file header is made last, in Bytes, so RiffSize and Rf64 may be called at any point before it.
 */
#include "support/wav_image.h"

void PutLE16(std::vector<uint8_t>& Bytes, uint16_t Value) {
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(Value >> 8));
}

void PutLE32(std::vector<uint8_t>& Bytes, uint32_t Value) {
    // Low half first: 0x12345678 goes out as 78 56 34 12.
    PutLE16(Bytes, static_cast<uint16_t>(Value));
    PutLE16(Bytes, static_cast<uint16_t>(Value >> 16));
}

void PutLE64(std::vector<uint8_t>& Bytes, uint64_t Value) {
    PutLE32(Bytes, static_cast<uint32_t>(Value));
    PutLE32(Bytes, static_cast<uint32_t>(Value >> 32));
}

std::vector<uint8_t> Ds64Body(uint64_t RiffSize, uint64_t DataSize, uint64_t SampleCount) {
    std::vector<uint8_t> body;
    PutLE64(body, RiffSize);
    PutLE64(body, DataSize);
    PutLE64(body, SampleCount);
    // The table's entry count; with it the body has 3 x 8 + 4 = 28 bytes.
    PutLE32(body, 0);
    return body;
}

TWavFormat ExtensibleFormat(uint16_t SubFormatTag, uint16_t Channels, uint32_t SampleRate,
                            uint16_t BitsPerSample, uint16_t ValidBits, uint32_t ChannelMask) {
    TWavFormat format = PcmFormat(Channels, SampleRate, BitsPerSample);
    format.FormatTag = 0xFFFE;
    // The cbSize field: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format GUID make
    // 22.
    PutLE16(format.Extra, 22);
    PutLE16(format.Extra, ValidBits);
    PutLE32(format.Extra, ChannelMask);
    // The tag forms the first two bytes of the GUID, and the 14 bytes after it complete the 16.
    PutLE16(format.Extra, SubFormatTag);
    format.Extra.insert(format.Extra.end(),
                        {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return format;
}

TWavFormat PcmFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BitsPerSample) {
    TWavFormat format;
    format.Channels = Channels;
    format.SampleRate = SampleRate;
    format.BitsPerSample = BitsPerSample;
    // Bits are rounded up to whole bytes: 12 bits take 2 bytes, so a stereo frame takes 4.
    format.BlockAlign = static_cast<uint16_t>(Channels * ((BitsPerSample + 7) / 8));
    format.ByteRate = SampleRate * format.BlockAlign;
    return format;
}

std::vector<uint8_t> FormatBody(const TWavFormat& Format) {
    std::vector<uint8_t> body;
    PutLE16(body, Format.FormatTag);
    PutLE16(body, Format.Channels);
    PutLE32(body, Format.SampleRate);
    PutLE32(body, Format.ByteRate);
    PutLE16(body, Format.BlockAlign);
    PutLE16(body, Format.BitsPerSample);
    body.insert(body.end(), Format.Extra.begin(), Format.Extra.end());
    return body;
}

TWavImage& TWavImage::Chunk(const std::string& Id, const std::vector<uint8_t>& Body,
                            std::optional<uint32_t> DeclaredSize) {
    FBody.insert(FBody.end(), Id.begin(), Id.end());
    // The size leaves out the pad byte. A forced DeclaredSize changes this field alone; the body
    // goes in whole.
    PutLE32(FBody, DeclaredSize.value_or(static_cast<uint32_t>(Body.size())));
    FBody.insert(FBody.end(), Body.begin(), Body.end());
    if (Body.size() % 2 != 0)
        FBody.push_back(0);
    return *this;
}

TWavImage& TWavImage::Raw(const std::vector<uint8_t>& Bytes) {
    FBody.insert(FBody.end(), Bytes.begin(), Bytes.end());
    return *this;
}

TWavImage& TWavImage::RiffSize(uint32_t Size) {
    FRiffSize = Size;
    return *this;
}

std::vector<uint8_t> TWavImage::Bytes() const {
    std::vector<uint8_t> image(FForm.begin(), FForm.end());
    // The size counts "WAVE" but not the form and the size field itself: 60 bytes of chunks give
    // 64 in an image of 72.
    PutLE32(image, FRiffSize.value_or(static_cast<uint32_t>(FBody.size() + 4)));
    image.insert(image.end(), {'W', 'A', 'V', 'E'});
    image.insert(image.end(), FBody.begin(), FBody.end());
    return image;
}
