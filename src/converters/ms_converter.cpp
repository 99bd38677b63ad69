/*
 * Converts 16-bit audio between channel counts inside the shared work buffer. PrepareUnits chooses
 * one of four ways of mixing from the input's channel count and speaker mask and fixes it for the
 * run, with gains from DownmixGains where needed; Convert then applies it to each chunk and
 * returns the bytes produced.
 */
#include "converters/ms_converter.h"

#include "pipeline/channel_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

int32_t SampleAt(const uint8_t* Bytes, int32_t Index) {
    const uint8_t* at = Bytes + ptrdiff_t{2} * Index;
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

void StoreSample(uint8_t* Bytes, int32_t Index, int32_t Value) {
    uint8_t* at = Bytes + ptrdiff_t{2} * Index;
    at[0] = static_cast<uint8_t>(Value);
    // The shift keeps the sign bits, so -2 is stored as FE FF and read back as -2.
    at[1] = static_cast<uint8_t>(Value >> 8);
}

// Nearest, halves to even; the gains keep the sum within full scale, the clamp only guards its last bit.
int32_t RoundedSample(double Value) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(Value), -32768.0, 32767.0));
}

} // namespace

int32_t TMSConverter::Channels() {
    // With 0 the target follows the input: mono becomes stereo, and anything else becomes mono.
    const int32_t wanted = OutChannels();
    if (wanted != 0)
        return wanted;
    return RequireInput().Channels() == 1 ? 2 : 1;
}

void TMSConverter::SetOutChannels(int32_t Value) {
    if (Value >= 0 && Value <= 2 && !Busy())
        FOutChannels = Value;
}

TInPlaceConverter::TUnitBytes TMSConverter::PrepareUnits() {
    TAudioInput& input = RequireInput();
    FInChannels = input.Channels();
    // One whole frame must fit the work buffer, which allows at most 16384 channels; zero would
    // divide by zero when frames are counted.
    if (FInChannels < 1 || FInChannels * 2 > WorkBytes)
        throw EAudioException("Cannot convert audio of " + std::to_string(FInChannels) + " channels.");
    FRunOutChannels = Channels();
    const uint32_t mask = input.ChannelMask();
    // Two channels count as plain stereo only when they are front left and front right, or when no
    // mask is given. Any other pair goes through the gains, even from two channels to two.
    const bool plainStereo = FInChannels == 2 && (mask == 0 || SpeakerOfChannel(mask, 2, 0) == spFrontLeft) &&
                             (mask == 0 || SpeakerOfChannel(mask, 2, 1) == spFrontRight);
    if (FInChannels == FRunOutChannels && (FInChannels == 1 || plainStereo))
        FMix = TMix::Copy;
    else if (FInChannels == 1)
        FMix = TMix::MonoToStereo;
    else if (plainStereo)
        FMix = TMix::StereoToMono;
    else
        FMix = TMix::Downmix;
    if (FMix == TMix::Downmix)
        DownmixGains(mask, FInChannels, FRunOutChannels, FGains);
    // The units are whole frames, so six channels to stereo gives 12 bytes in and 4 out, and a
    // chunk never splits a frame.
    return {FInChannels * 2, FRunOutChannels * 2};
}

// Shrinking runs upward and growing runs downward, so no byte is overwritten before it is read. A trailing
// partial frame yields nothing.
int32_t TMSConverter::Convert(int32_t Bytes) {
    uint8_t* work = FWork.data();
    const int32_t frames = Bytes / (2 * FInChannels);
    switch (FMix) {
    case TMix::Copy:
        return frames * 2 * FInChannels;
    case TMix::StereoToMono:
        // The mean truncates toward zero.
        for (int32_t i = 0; i < frames; ++i)
            StoreSample(work, i, (SampleAt(work, 2 * i) + SampleAt(work, 2 * i + 1)) / 2);
        return frames * 2;
    case TMix::MonoToStereo: {
        const TMSConverterMode mode = Mode();
        const int32_t left = mode == msmMonoToLeft ? 0 : 1;
        const int32_t right = mode == msmMonoToRight ? 0 : 1;
        // The last of three frames is read from bytes 4 to 5 and written to 8 to 11. Frame 0
        // overwrites its own sample, which is why the sample is held in a local first.
        for (int32_t i = frames - 1; i >= 0; --i) {
            const int32_t sample = SampleAt(work, i);
            StoreSample(work, 2 * i, sample * left);
            StoreSample(work, 2 * i + 1, sample * right);
        }
        return frames * 4;
    }
    case TMix::Downmix:
        break;
    }
    return Downmix(frames);
}

// Each frame is read whole before its output, which starts no later than the frame, is written.
int32_t TMSConverter::Downmix(int32_t Frames) {
    uint8_t* work = FWork.data();
    const TChannelGains* gains = FGains.data();
    // Upward order relies on the output having no more channels than the input. That holds here,
    // because mono input takes the copy or mono-to-stereo way and the output has at most two
    // channels.
    for (int32_t i = 0; i < Frames; ++i) {
        double left = 0;
        double right = 0;
        const int32_t first = i * FInChannels;
        for (int32_t c = 0; c < FInChannels; ++c) {
            const double sample = SampleAt(work, first + c);
            left += gains[c].Left * sample;
            right += gains[c].Right * sample;
        }
        // In mono the gains are already folded into Left, so the right sum is 0 and is dropped.
        if (FRunOutChannels == 1) {
            StoreSample(work, i, RoundedSample(left));
        } else {
            StoreSample(work, 2 * i, RoundedSample(left));
            StoreSample(work, 2 * i + 1, RoundedSample(right));
        }
    }
    return Frames * 2 * FRunOutChannels;
}
