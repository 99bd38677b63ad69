/*
 * Checks block sizes and turns 16-bit PCM into blocks of 4-bit IMA codes and back, one block per
 * call. The caller owns the channel states: the decoders expect them filled from the block's
 * header and write that first frame before any code, while the encoders store them as the header
 * and then code the samples that follow. Both directions advance a state through ImaStep, so the
 * encoder's predictor stays equal to the decoder's.
 */
#include "wav/ima_adpcm.h"

#include "wav/riff_chunks.h"

#include <cstring>

// A mono block of 1024 bytes leaves 1020 code bytes of two samples each; a stereo one leaves 1016,
// which is 127 groups of 8. Other channel counts are refused.
bool ImaBlockUsable(int32_t BlockAlign, int32_t Channels) {
    if (Channels == 1)
        return BlockAlign >= 4;
    return Channels == 2 && BlockAlign >= 8 && (BlockAlign - 8) % 8 == 0;
}

namespace {

// The code for one sample, chosen so that the step it makes comes closest from below; the channel follows
// exactly what the decoder will compute.
inline uint32_t EncodeSample(TImaChannel& Channel, int32_t Sample) {
    int32_t difference = Sample - Channel.Predictor;
    uint32_t code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    // The step, its half and its quarter are tried in turn, and each is subtracted when it fits.
    // From predictor 0 and step 7, sample 10 takes 7 and then 3, giving code 6, and ImaStep moves
    // the predictor to 10.
    const int32_t step = ImaAdpcm::StepTable[Channel.StepIndex];
    if (difference >= step) {
        code |= 4;
        difference -= step;
    }
    if (difference >= step >> 1) {
        code |= 2;
        difference -= step >> 1;
    }
    if (difference >= step >> 2)
        code |= 1;
    ImaStep(Channel, code);
    return code;
}

// Must run before the block's first EncodeSample, since the header holds the state the decoder
// starts from.
void PutHeader(uint8_t* Header, const TImaChannel& Channel) {
    PutSample16(Header, Channel.Predictor);
    Header[2] = Channel.StepIndex;
    Header[3] = 0;
}

} // namespace

int32_t DecodeImaMono(const uint8_t* Codes, int32_t BlockAlign, TImaChannel& Channel, uint8_t* Output) {
    PutSample16(Output, Channel.Predictor);
    uint8_t* out = Output + 2;
    // A block of 4 bytes has no codes and yields the header frame alone.
    for (int32_t i = 0; i < BlockAlign - 4; ++i) {
        const uint32_t byte = Codes[i];
        PutSample16(out, ImaStep(Channel, byte & 15));
        PutSample16(out + 2, ImaStep(Channel, byte >> 4));
        out += 4;
    }
    return static_cast<int32_t>(out - Output);
}

int32_t DecodeImaStereo(const uint8_t* Codes, int32_t BlockAlign, TImaChannel& Left, TImaChannel& Right,
                        uint8_t* Output) {
    PutSample16(Output, Left.Predictor);
    PutSample16(Output + 2, Right.Predictor);
    uint8_t* out = Output + 4;
    // Each group of 8 bytes holds 8 left codes in its first 4 bytes and 8 right codes in the other 4.
    for (ptrdiff_t group = 0; group < (BlockAlign - 8) / 8; ++group) {
        const uint8_t* codes = Codes + 8 * group;
        for (int32_t i = 0; i < 4; ++i) {
            PutSample16(out, ImaStep(Left, codes[i] & 15));
            PutSample16(out + 2, ImaStep(Right, codes[i + 4] & 15));
            PutSample16(out + 4, ImaStep(Left, codes[i] >> 4));
            PutSample16(out + 6, ImaStep(Right, codes[i + 4] >> 4));
            out += 8;
        }
    }
    return static_cast<int32_t>(out - Output);
}

void EncodeImaMono(const uint8_t* Samples, int32_t BlockSize, TImaChannel& Channel, uint8_t* Block) {
    PutHeader(Block, Channel);
    for (ptrdiff_t i = 0; i < BlockSize - 4; ++i) {
        // Two statements, because each call changes Channel and the earlier sample, which goes
        // into the low four bits, must be coded first.
        const uint32_t low = EncodeSample(Channel, GetSample16(Samples + 4 * i));
        const uint32_t high = EncodeSample(Channel, GetSample16(Samples + 4 * i + 2));
        Block[4 + i] = static_cast<uint8_t>(low | high << 4);
    }
}

void EncodeImaStereo(const uint8_t* Frames, int32_t BlockSize, TImaChannel& Left, TImaChannel& Right,
                     uint8_t* Block) {
    PutHeader(Block, Left);
    PutHeader(Block + 4, Right);
    for (ptrdiff_t group = 0; group < (BlockSize - 8) / 8; ++group) {
        const uint8_t* frames = Frames + 32 * group; // 8 frames of 4 bytes per group
        uint8_t* codes = Block + 8 + 8 * group;
        for (ptrdiff_t i = 0; i < 4; ++i) {
            const uint8_t* pair = frames + 8 * i;
            const uint32_t leftLow = EncodeSample(Left, GetSample16(pair));
            const uint32_t rightLow = EncodeSample(Right, GetSample16(pair + 2));
            const uint32_t leftHigh = EncodeSample(Left, GetSample16(pair + 4));
            const uint32_t rightHigh = EncodeSample(Right, GetSample16(pair + 6));
            codes[i] = static_cast<uint8_t>(leftLow | leftHigh << 4);
            codes[i + 4] = static_cast<uint8_t>(rightLow | rightHigh << 4);
        }
    }
}
