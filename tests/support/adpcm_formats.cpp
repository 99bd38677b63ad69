/*
 * Builds the format descriptions and the fact body that test WAV images need for ADPCM. Both
 * format functions fill the common fields first, then append the extra fields as little-endian
 * 16-bit values in file order, beginning with the byte count of what follows it.
 */
#include "support/adpcm_formats.h"

TWavFormat ImaFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BlockAlign, int32_t SamplesPerBlock) {
    TWavFormat format;
    format.FormatTag = 17;
    format.Channels = Channels;
    format.SampleRate = SampleRate;
    format.BlockAlign = BlockAlign;
    format.BitsPerSample = 4;
    // A negative count asks for the derived one: 256 bytes mono give 2 * 252 + 1 = 505 samples,
    // and 512 bytes stereo also give 505.
    if (SamplesPerBlock < 0)
        SamplesPerBlock = Channels == 1 ? 2 * (BlockAlign - 4) + 1 : BlockAlign - 7;
    // An explicit count of 0 is allowed and must not reach the division.
    format.ByteRate =
        SamplesPerBlock > 0 ? SampleRate * BlockAlign / static_cast<uint32_t>(SamplesPerBlock) : 0;
    PutLE16(format.Extra, 2);
    PutLE16(format.Extra, static_cast<uint16_t>(SamplesPerBlock));
    return format;
}

std::vector<std::pair<int16_t, int16_t>> StandardMsCoefs() {
    return {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
}

TWavFormat MsFormat(uint16_t Channels, uint32_t SampleRate, uint16_t BlockAlign, uint16_t SamplesPerBlock,
                    const std::vector<std::pair<int16_t, int16_t>>& Coefs) {
    TWavFormat format;
    format.FormatTag = 2;
    format.Channels = Channels;
    format.SampleRate = SampleRate;
    format.BlockAlign = BlockAlign;
    format.BitsPerSample = 4;
    format.ByteRate = SampleRate * BlockAlign / SamplesPerBlock;
    // Two 16-bit fields and 4 bytes per pair: the seven standard pairs give 4 + 28 = 32.
    PutLE16(format.Extra, static_cast<uint16_t>(4 + 4 * Coefs.size()));
    PutLE16(format.Extra, SamplesPerBlock);
    PutLE16(format.Extra, static_cast<uint16_t>(Coefs.size()));
    for (const auto& [first, second] : Coefs) {
        PutLE16(format.Extra, static_cast<uint16_t>(first));
        PutLE16(format.Extra, static_cast<uint16_t>(second));
    }
    return format;
}

std::vector<uint8_t> FactBody(uint32_t Frames) {
    std::vector<uint8_t> body;
    PutLE32(body, Frames);
    return body;
}
