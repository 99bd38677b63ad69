#include "converters/true_peak.h"

#include "converters/audio_procs.h"
#include "converters/vector_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Eight floats worked on at once: one AVX register, or two SSE registers where AVX is missing; and four.
using TLanes = float __attribute__((vector_size(32)));
using TQuad = float __attribute__((vector_size(16)));
constexpr size_t LaneCount = sizeof(TLanes) / sizeof(float);

// Every Stride-th sample. Stereo, the common case, has a loop of its own that the compiler can vectorise.
void TakeChannel(const float* __restrict Samples, int32_t Stride, int32_t Frames, float* __restrict Target) {
    if (Stride == 2) {
        for (int32_t i = 0; i < Frames; ++i)
            Target[i] = Samples[2 * static_cast<ptrdiff_t>(i)];
        return;
    }
    for (int32_t i = 0; i < Frames; ++i)
        Target[i] = Samples[static_cast<ptrdiff_t>(i) * Stride];
}

// The highest magnitude of Count samples, four at a time.
float AbsMax(const float* Samples, int32_t Count) {
    constexpr int32_t Width = sizeof(TQuad) / sizeof(float);
    TQuad highest{};
    int32_t i = 0;
    for (; i + Width <= Count; i += Width) {
        TQuad x;
        std::memcpy(&x, Samples + i, sizeof x);
        const TQuad magnitude = x < 0 ? -x : x;
        highest = magnitude > highest ? magnitude : highest;
    }
    float result = 0;
    for (int32_t l = 0; l < Width; ++l)
        result = std::max(result, highest[l]);
    for (; i < Count; ++i)
        result = std::max(result, std::abs(Samples[i]));
    return result;
}

// Sums[j] = the sum of Row[m] * X[j - m] over the taps m, for every position j of a block: the block's
// sums stay in registers over the taps. Built for AVX2 as well, chosen when the program starts.
QPX_AVX2_CLONES void FilterBlock(const float* Row, const float* X, float* Sums) {
    constexpr size_t Groups = TTruePeak::Block / LaneCount;
    static_assert(TTruePeak::Block % LaneCount == 0);
    std::array<TLanes, Groups> sums{};
    for (int32_t m = 0; m < TTruePeak::Taps; ++m) {
        const float k = Row[m];
        for (size_t g = 0; g < Groups; ++g) {
            TLanes x;
            std::memcpy(&x, X + g * LaneCount - m, sizeof x);
            sums[g] += k * x;
        }
    }
    for (size_t g = 0; g < Groups; ++g)
        std::memcpy(Sums + g * LaneCount, &sums[g], sizeof(TLanes));
}

} // namespace

void TTruePeak::Reset(int32_t Channels, int32_t SampleRate) {
    FChannels = Channels;
    FPhases = SampleRate < 96000 ? 4 : SampleRate < 192000 ? 2 : 1;
    std::vector<float> kernel(static_cast<size_t>(Taps * FPhases));
    // Cut off at the old Nyquist frequency: a kernel this short, cut off lower, would already dull the top
    // of the audible band and read the peaks of clicks and loud noise low. So it agrees with the usual
    // meters to a tenth of a dB at half the taps of a longer, gentler kernel.
    MakePolyphaseKernel(kernel, Taps, FPhases, Taps / 2, 0.5, Taps, fwKaiser);
    FKernel.assign(kernel.begin() + Taps, kernel.end());
    FGainBound = 1;
    for (int32_t r = 0; r + 1 < FPhases; ++r) {
        float sum = 0;
        for (int32_t m = 0; m < Taps; ++m)
            sum += std::abs(FKernel[static_cast<size_t>(r) * Taps + static_cast<size_t>(m)]);
        FGainBound = std::max(FGainBound, sum);
    }
    FSignals.assign(static_cast<size_t>(Channels), std::vector<float>(Taps - 1, 0.0f));
    FPeak = 0;
}

void TTruePeak::Add(const float* Samples, int32_t Frames) {
    for (int32_t c = 0; c < FChannels; ++c) {
        std::vector<float>& signal = FSignals[static_cast<size_t>(c)];
        constexpr size_t kept = Taps - 1;
        signal.resize(kept + static_cast<size_t>(Frames + Block));
        TakeChannel(Samples + c, FChannels, Frames, signal.data() + kept);
        std::fill(signal.end() - Block, signal.end(), 0.0f);
        Interpolate(signal.data(), Frames);
        std::copy(signal.end() - Block - kept, signal.end() - Block, signal.begin());
    }
}

// Signal holds Taps - 1 earlier samples, then Count new ones and Block zeros. The values between samples
// are worked out only where they could beat the peak so far: no value can exceed the highest sample of its
// window by more than the kernel's gain bound, so quieter stretches cost no more than finding their
// highest sample. A window reaches Taps - 1 samples back, into the block before at most.
void TTruePeak::Interpolate(float* Signal, int32_t Count) {
    static_assert(Taps - 1 <= Block);
    float* fresh = Signal + (Taps - 1);
    float before = AbsMax(Signal, Taps - 1);
    for (int32_t start = 0; start < Count; start += Block) {
        const int32_t end = std::min(Count, start + Block);
        const float sampleMax = AbsMax(fresh + start, end - start);
        const float local = std::max(before, sampleMax);
        before = sampleMax;
        FPeak = std::max(FPeak, sampleMax);
        if (local * FGainBound <= FPeak || FPhases == 1)
            continue;
        // A whole block of positions per tap, one row after the other: the inner loop works on whole
        // vectors. Positions past the end read the zeros after it and are not counted.
        for (int32_t r = 0; r + 1 < FPhases; ++r) {
            const float* row = FKernel.data() + static_cast<ptrdiff_t>(r) * Taps;
            std::array<float, Block> sums;
            FilterBlock(row, fresh + start, sums.data());
            FPeak = std::max(FPeak, AbsMax(sums.data(), end - start));
        }
    }
}

double TTruePeak::Finish() {
    // The interpolator looks Taps / 2 samples ahead: silence after the end brings out the last values.
    const std::vector<float> silence(static_cast<size_t>(FChannels) * (Taps / 2), 0.0f);
    Add(silence.data(), Taps / 2);
    return FPeak;
}
