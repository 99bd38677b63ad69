#include "converters/rate_converter.h"

#include "platform/numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

int32_t SampleAt(const uint8_t* Bytes, int32_t Index) {
    return static_cast<int16_t>(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8));
}

// The nearest integer, halves to even, for magnitudes below 2^51: adding and taking away 1.5 * 2^52 leaves
// it in the default rounding mode. Branch-free, so the loops that use it vectorise.
template <class T> T RoundToInteger(T Value) {
    constexpr double Shift = 6755399441055744.0;
    return (Value + Shift) - Shift;
}

// Clipped to the 16-bit range before rounding: a wrapped overshoot of a loud signal would be a full-scale
// click.
void StoreSample(uint8_t* Bytes, int32_t Index, double Value) {
    const auto sample = static_cast<int16_t>(RoundToInteger(std::clamp(Value, -32768.0, 32767.0)));
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Bytes + 2 * Index, &sample, sizeof sample);
    } else {
        Bytes[2 * Index] = static_cast<uint8_t>(sample);
        Bytes[2 * Index + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
}

// A frame of doubles: one sample for mono, a (left, right) pair for stereo, which adds and multiplies by
// a scalar lane by lane.
using TPair = double __attribute__((vector_size(16)));
template <int Ch> using TFrame = std::conditional_t<Ch == 1, double, TPair>;

template <int Ch> TFrame<Ch> LoadFrame(const double* Source) {
    TFrame<Ch> frame;
    std::memcpy(&frame, Source, sizeof frame);
    return frame;
}

double Lane(double Frame, int) {
    return Frame;
}
double Lane(TPair Frame, int Channel) {
    return Frame[Channel];
}

void SetLane(double& Frame, int, double Value) {
    Frame = Value;
}
void SetLane(TPair& Frame, int Channel, double Value) {
    Frame[Channel] = Value;
}

} // namespace

void TRateConverter::SetOutSampleRate(int32_t Value) {
    if (Value > 0 && !Busy())
        FOutSampleRate = Value;
}

void TRateConverter::SetKernelWidth(int32_t Value) {
    if (Value > 1 && !Busy())
        FKernelWidth = Value;
}

void TRateConverter::PrepareConversion() {
    TAudioInput& input = RequireInput();
    FInRate = input.SampleRate();
    // A rate of 0 or less would stall the phase rule for ever.
    if (FInRate <= 0)
        throw EAudioException("Invalid input sample rate");
    FOutRate = OutSampleRate();
    FWidth = KernelWidth();
    FStereo = input.Channels() != 1;
    FUpsampling = FInRate <= FOutRate;

    float ratio = static_cast<float>(static_cast<double>(FOutRate) / FInRate);
    FChunkSize =
        ratio > 1 ? static_cast<int32_t>(BufferBytes / static_cast<double>(ratio)) & ~3 : BufferBytes;

    const size_t channels = FStereo ? 2 : 1;
    const size_t chunkFrames = BufferBytes / (2 * channels);
    const auto width = static_cast<size_t>(FWidth);
    if (FUpsampling) {
        FPlane = width + chunkFrames + 3;
        FWork.assign(FPlane * channels, 0.0);
    } else {
        FWork.assign((width - 1 + chunkFrames) * channels, 0.0);
        FKept.resize(chunkFrames + 3);
    }
    FPrevious = {0, 0};

    const int32_t inputSize = input.Size();
    FSize =
        inputSize == -1 ? -1 : static_cast<int32_t>(RoundHalfEven(static_cast<double>(inputSize) * ratio));
    FPhase = -1;

    if (ratio > 1)
        ratio = static_cast<float>(1.0 / ratio);
    const auto cutOff = static_cast<float>(0.4 * ratio);
    FKernel.assign(width + 2 * KernelPadding, 0.0);
    MakeLowPassKernel(std::span(FKernel).subspan(KernelPadding, width), cutOff, FilterWindow());
}

int32_t TRateConverter::Convert(int32_t Bytes) {
    const int32_t frames = Bytes / (FStereo ? 4 : 2);
    if (frames == 0)
        return 0;
    if (FUpsampling)
        return FStereo ? Upsample<2>(frames) : Upsample<1>(frames);
    return FStereo ? Downsample<2>(frames) : Downsample<1>(frames);
}

// Keeps the input frames the phase rule picks, each filtered over itself and the KernelWidth - 1 frames
// before it. Every sum runs from the newest frame to the oldest; four output frames are summed side by
// side so that their independent additions overlap.
template <int Ch> int32_t TRateConverter::Downsample(int32_t Frames) {
    const int32_t width = FWidth;
    double* work = FWork.data();
    double* chunk = work + static_cast<ptrdiff_t>(width - 1) * Ch;
    for (int32_t i = 0; i < Frames * Ch; ++i)
        chunk[i] = SampleAt(FChunk.data(), i);

    const int64_t in = FInRate;
    const int64_t out = FOutRate;
    int64_t phase = FPhase < 0 ? out : FPhase;
    int32_t* keptFrames = FKept.data();
    int32_t kept = 0;
    for (int32_t j = 0; j < Frames; ++j) {
        if (phase > out) {
            phase -= out;
        } else {
            keptFrames[kept++] = j;
            phase += in - out;
        }
    }
    FPhase = phase;
    // The last group is filled up with its first frame; those extra sums are not stored.
    for (int32_t b = kept; b % 4 != 0; ++b)
        keptFrames[b] = keptFrames[kept - (kept % 4)];

    const double* kernel = FKernel.data() + KernelPadding;
    uint8_t* bytes = FOutput.data();
    for (int32_t q = 0; q < kept; q += 4) {
        const double* e[4];
        for (int b = 0; b < 4; ++b)
            e[b] = work + static_cast<ptrdiff_t>(keptFrames[q + b]) * Ch;
        TFrame<Ch> s[4] = {};
        for (int32_t m = width - 1; m >= 0; --m) {
            const double h = kernel[m];
            for (int b = 0; b < 4; ++b)
                s[b] += LoadFrame<Ch>(e[b] + m * Ch) * h;
        }
        for (int b = 0; b < 4 && q + b < kept; ++b)
            for (int c = 0; c < Ch; ++c)
                StoreSample(bytes, (q + b) * Ch + c, Lane(s[b], c));
    }

    // The last KernelWidth - 1 frames seen become the carry.
    std::memmove(work, work + static_cast<ptrdiff_t>(Frames) * Ch,
                 sizeof(double) * static_cast<size_t>(width - 1) * Ch);
    return kept * Ch * 2;
}

// Interpolates linearly between neighbouring frames (the first interval starts at the previous chunk's
// last frame) and adds each interpolated sample times the kernel to the next KernelWidth accumulator
// entries of its channel. Four interpolated samples are spread in one pass: each entry takes their terms
// in the order they were made, and the zeros after the kernel (and of an unfilled last group) add nothing.
template <int Ch> int32_t TRateConverter::Upsample(int32_t Frames) {
    const int32_t width = FWidth;
    const size_t carried = static_cast<size_t>(width - 1);
    double* planes[Ch];
    for (int c = 0; c < Ch; ++c) {
        planes[c] = FWork.data() + c * FPlane;
        std::fill(planes[c] + carried, planes[c] + FPlane, 0.0);
    }

    int64_t phase = FPhase < 0 ? 0 : FPhase;
    const int64_t in = FInRate;
    const int64_t out = FOutRate;
    const double divisor = static_cast<double>(FOutRate);
    const double* kernel = FKernel.data() + KernelPadding; // zero before tap 0 and after the last tap
    int32_t o = 0;
    double pending[Ch][4] = {};
    int32_t pendingCount = 0;
    const auto spread = [&] {
        for (int c = 0; c < Ch; ++c) {
            double* target = planes[c] + (o - pendingCount);
            const double* v = pending[c];
            for (int32_t u = 0; u < width + 3; ++u)
                target[u] = (((target[u] + v[0] * kernel[u]) + v[1] * kernel[u - 1]) + v[2] * kernel[u - 2]) +
                            v[3] * kernel[u - 3];
            std::fill(pending[c], pending[c] + 4, 0.0);
        }
        pendingCount = 0;
    };

    // The numerators are integers below 2^48, so they are exact in double precision.
    TFrame<Ch> from = LoadFrame<Ch>(FPrevious.data());
    for (int32_t i = 0; i < Frames; ++i) {
        TFrame<Ch> to;
        for (int c = 0; c < Ch; ++c)
            SetLane(to, c, SampleAt(FChunk.data(), i * Ch + c));
        while (out > phase) {
            const TFrame<Ch> v = RoundToInteger(
                (from * static_cast<double>(out - phase) + to * static_cast<double>(phase)) / divisor);
            for (int c = 0; c < Ch; ++c)
                pending[c][pendingCount] = Lane(v, c);
            ++o;
            if (++pendingCount == 4)
                spread();
            phase += in;
        }
        phase -= out;
        from = to;
    }
    if (pendingCount != 0)
        spread();
    for (int c = 0; c < Ch; ++c)
        FPrevious[c] = Lane(from, c);
    FPhase = phase;

    uint8_t* bytes = FOutput.data();
    for (int32_t i = 0; i < o; ++i)
        for (int c = 0; c < Ch; ++c)
            StoreSample(bytes, i * Ch + c, planes[c][i]);
    // The partial sums beyond the emitted frames become the carry.
    for (int c = 0; c < Ch; ++c)
        std::memmove(planes[c], planes[c] + o, sizeof(double) * carried);
    return o * Ch * 2;
}
