#include "converters/rate_converter.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32_t SampleAt(const uint8_t* Bytes, int32_t Index) {
    return static_cast<int16_t>(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8));
}

// Nearest integer (halves to even), clipped to the 16-bit range: a wrapped overshoot of a loud signal
// would turn into a full-scale click.
void StoreSample(uint8_t* Bytes, int32_t Index, double Value) {
    const auto sample = static_cast<int16_t>(std::rint(std::clamp(Value, -32768.0, 32767.0)));
    Bytes[2 * Index] = static_cast<uint8_t>(sample);
    Bytes[2 * Index + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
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

    const int32_t channels = FStereo ? 2 : 1;
    const int32_t chunkFrames = BufferBytes / (2 * channels);
    if (FUpsampling) {
        FWork.assign(static_cast<size_t>(FWidth + chunkFrames + 1) * channels, 0.0);
        FKept.clear();
    } else {
        FWork.assign(static_cast<size_t>(FWidth - 1 + chunkFrames) * channels, 0.0);
        FKept.resize(static_cast<size_t>(chunkFrames));
    }
    FPrevious = {0, 0};

    const int32_t inputSize = input.Size();
    FSize =
        inputSize == -1 ? -1 : static_cast<int32_t>(RoundHalfEven(static_cast<double>(inputSize) * ratio));
    FPhase = -1;

    if (ratio > 1)
        ratio = static_cast<float>(1.0 / ratio);
    const auto cutOff = static_cast<float>(0.4 * ratio);
    FKernel.resize(static_cast<size_t>(FWidth));
    MakeLowPassKernel(FKernel, cutOff, FilterWindow());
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
// before it. The sums run from the newest frame to the oldest, four output frames at a time so that their
// independent additions overlap.
template <int Ch> int32_t TRateConverter::Downsample(int32_t Frames) {
    const int32_t width = FWidth;
    double* work = FWork.data();
    double* chunk = work + static_cast<ptrdiff_t>(width - 1) * Ch;
    for (int32_t i = 0; i < Frames * Ch; ++i)
        chunk[i] = SampleAt(FChunk.data(), i);

    if (FPhase < 0)
        FPhase = FOutRate;
    int64_t phase = FPhase;
    int32_t kept = 0;
    for (int32_t j = 0; j < Frames; ++j) {
        if (phase > FOutRate) {
            phase -= FOutRate;
        } else {
            FKept[kept++] = j;
            phase += FInRate - FOutRate;
        }
    }
    FPhase = phase;

    const double* kernel = FKernel.data();
    uint8_t* out = FOutput.data();
    int32_t q = 0;
    for (; q + 4 <= kept; q += 4) {
        const double* e[4];
        for (int b = 0; b < 4; ++b)
            e[b] = work + static_cast<ptrdiff_t>(FKept[q + b]) * Ch;
        double s[4][Ch] = {};
        for (int32_t m = width - 1; m >= 0; --m) {
            const double h = kernel[m];
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < Ch; ++c)
                    s[b][c] += e[b][m * Ch + c] * h;
        }
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < Ch; ++c)
                StoreSample(out, (q + b) * Ch + c, s[b][c]);
    }
    for (; q < kept; ++q) {
        const double* e = work + static_cast<ptrdiff_t>(FKept[q]) * Ch;
        double s[Ch] = {};
        for (int32_t m = width - 1; m >= 0; --m)
            for (int c = 0; c < Ch; ++c)
                s[c] += e[m * Ch + c] * kernel[m];
        for (int c = 0; c < Ch; ++c)
            StoreSample(out, q * Ch + c, s[c]);
    }

    // The last KernelWidth - 1 frames seen become the carry.
    std::memmove(work, work + static_cast<ptrdiff_t>(Frames) * Ch,
                 sizeof(double) * static_cast<size_t>(width - 1) * Ch);
    return kept * Ch * 2;
}

// Interpolates linearly between neighbouring frames (the first interval starts at the previous chunk's
// last frame) and spreads each interpolated value over the next KernelWidth accumulator frames.
template <int Ch> int32_t TRateConverter::Upsample(int32_t Frames) {
    const int32_t width = FWidth;
    double* acc = FWork.data();
    const size_t carried = static_cast<size_t>(width - 1) * Ch;
    std::fill(acc + carried, acc + FWork.size(), 0.0);

    if (FPhase < 0)
        FPhase = 0;
    int64_t phase = FPhase;
    const int64_t in = FInRate;
    const int64_t out = FOutRate;
    const double divisor = static_cast<double>(FOutRate);
    const double* kernel = FKernel.data();
    int32_t o = 0;
    int32_t from[Ch];
    for (int c = 0; c < Ch; ++c)
        from[c] = FPrevious[c];
    for (int32_t i = 0; i < Frames; ++i) {
        int32_t to[Ch];
        for (int c = 0; c < Ch; ++c)
            to[c] = SampleAt(FChunk.data(), i * Ch + c);
        while (out > phase) {
            double v[Ch];
            for (int c = 0; c < Ch; ++c)
                v[c] = std::rint(static_cast<double>(from[c] * (out - phase) + to[c] * phase) / divisor);
            double* target = acc + static_cast<ptrdiff_t>(o) * Ch;
            for (int32_t k = 0; k < width; ++k)
                for (int c = 0; c < Ch; ++c)
                    target[k * Ch + c] += v[c] * kernel[k];
            ++o;
            phase += in;
        }
        phase -= out;
        for (int c = 0; c < Ch; ++c)
            from[c] = to[c];
    }
    for (int c = 0; c < Ch; ++c)
        FPrevious[c] = from[c];
    FPhase = phase;

    uint8_t* bytes = FOutput.data();
    for (int32_t i = 0; i < o * Ch; ++i)
        StoreSample(bytes, i, acc[i]);
    // The partial sums beyond the emitted frames become the carry.
    std::memmove(acc, acc + static_cast<ptrdiff_t>(o) * Ch, sizeof(double) * carried);
    return o * Ch * 2;
}
