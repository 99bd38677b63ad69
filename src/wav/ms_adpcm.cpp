#include "wav/ms_adpcm.h"

#include "platform/numbers.h"
#include "wav/riff_chunks.h"

bool MsBlockUsable(int32_t BlockAlign, int32_t SamplesPerBlock, int32_t Channels) {
    if (SamplesPerBlock < 2 || (Channels != 1 && Channels != 2))
        return false;
    const int32_t codeBytes = Channels == 1 ? (SamplesPerBlock - 2) / 2 : SamplesPerBlock - 2;
    return BlockAlign >= MsAdpcm::HeaderBytes * Channels + codeBytes;
}

namespace {

inline int16_t MsStep(TMsChannel& Channel, const TMsCoefs& Coefs, uint32_t Code) {
    const TMsCoefPair& pair = Coefs[Channel.PredictorIndex];
    // The product sum is 32-bit arithmetic, scaled down by 256 rounding toward minus infinity (a shift), as
    // the encoders that make these files predict; truncating toward zero drifts from them within a block.
    const int32_t predicted = Wrap32(static_cast<int64_t>(Channel.Sample1) * pair.Coef1 +
                                     static_cast<int64_t>(Channel.Sample2) * pair.Coef2) >>
                              8;
    const int32_t signedCode = Code >= 8 ? static_cast<int32_t>(Code) - 16 : static_cast<int32_t>(Code);
    int32_t sample = predicted + Channel.Delta * signedCode;
    sample = sample > 32767 ? 32767 : sample < -32768 ? -32768 : sample;
    // The new step keeps only its low 16 bits, as a signed value, before the floor of 16 applies.
    Channel.Delta = static_cast<int16_t>(Channel.Delta * MsAdpcm::AdaptationTable[Code] / 256);
    if (Channel.Delta < 16)
        Channel.Delta = 16;
    Channel.Sample2 = Channel.Sample1;
    Channel.Sample1 = static_cast<int16_t>(sample);
    return Channel.Sample1;
}

} // namespace

int32_t DecodeMsMono(const uint8_t* Codes, int32_t SamplesPerBlock, const TMsCoefs& Coefs,
                     TMsChannel& Channel, uint8_t* Output) {
    PutSample16(Output, Channel.Sample2);
    PutSample16(Output + 2, Channel.Sample1);
    uint8_t* out = Output + 4;
    for (int32_t i = 0; i < (SamplesPerBlock - 2) / 2; ++i) {
        PutSample16(out, MsStep(Channel, Coefs, Codes[i] >> 4));
        PutSample16(out + 2, MsStep(Channel, Coefs, Codes[i] & 15));
        out += 4;
    }
    return static_cast<int32_t>(out - Output);
}

int32_t DecodeMsStereo(const uint8_t* Codes, int32_t SamplesPerBlock, const TMsCoefs& Coefs, TMsChannel& Left,
                       TMsChannel& Right, uint8_t* Output) {
    PutSample16(Output, Left.Sample2);
    PutSample16(Output + 2, Right.Sample2);
    PutSample16(Output + 4, Left.Sample1);
    PutSample16(Output + 6, Right.Sample1);
    uint8_t* out = Output + 8;
    for (int32_t i = 0; i < SamplesPerBlock - 2; ++i) {
        PutSample16(out, MsStep(Left, Coefs, Codes[i] >> 4));
        PutSample16(out + 2, MsStep(Right, Coefs, Codes[i] & 15));
        out += 4;
    }
    return static_cast<int32_t>(out - Output);
}
