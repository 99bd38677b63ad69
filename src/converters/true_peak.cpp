#include "converters/true_peak.h"

#include "converters/audio_procs.h"

#include <algorithm>
#include <array>
#include <cmath>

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
        for (int32_t i = 0; i < Frames; ++i)
            signal[kept + static_cast<size_t>(i)] = Samples[static_cast<ptrdiff_t>(i) * FChannels + c];
        std::fill(signal.end() - Block, signal.end(), 0.0f);
        Interpolate(signal.data(), Frames);
        std::copy(signal.end() - Block - kept, signal.end() - Block, signal.begin());
    }
}

namespace {

// The highest magnitude of Count samples, in eight lanes so that the loop runs on whole vectors.
float AbsMax(const float* Samples, int32_t Count) {
    constexpr int32_t Lanes = 8;
    std::array<float, Lanes> lanes{};
    int32_t i = 0;
    for (; i + Lanes <= Count; i += Lanes)
        for (int32_t l = 0; l < Lanes; ++l)
            lanes[static_cast<size_t>(l)] = std::max(lanes[static_cast<size_t>(l)], std::abs(Samples[i + l]));
    float highest = 0;
    for (; i < Count; ++i)
        highest = std::max(highest, std::abs(Samples[i]));
    for (const float lane : lanes)
        highest = std::max(highest, lane);
    return highest;
}

} // namespace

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
            for (int32_t j = 0; j < Block; ++j)
                sums[static_cast<size_t>(j)] = row[0] * fresh[start + j];
            for (int32_t m = 1; m < Taps; ++m) {
                const float k = row[m];
                const float* x = fresh + start - m;
                for (int32_t j = 0; j < Block; ++j)
                    sums[static_cast<size_t>(j)] += k * x[j];
            }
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
