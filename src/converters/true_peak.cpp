#include "converters/true_peak.h"

#include "converters/audio_procs.h"

#include <algorithm>
#include <array>
#include <cmath>

void TTruePeak::Reset(int32_t Channels, int32_t SampleRate) {
    FChannels = Channels;
    FPhases = SampleRate < 96000 ? 4 : SampleRate < 192000 ? 2 : 1;
    std::vector<float> kernel(static_cast<size_t>(Taps * FPhases));
    // Cut off a little below the old Nyquist frequency, as resamplers do: the values between samples are
    // those of the audible band, and the measure agrees with the usual meters to a tenth of a dB.
    MakePolyphaseKernel(kernel, Taps, FPhases, Taps / 2, 0.47, Taps, fwKaiser);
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

// Signal holds Taps - 1 earlier samples, then Count new ones and Block zeros. The values between samples
// are worked out only where they could beat the peak so far: no value can exceed the highest sample of its
// window by more than the kernel's gain bound, so quieter stretches cost no more than finding their
// highest sample.
void TTruePeak::Interpolate(float* Signal, int32_t Count) {
    float* fresh = Signal + (Taps - 1);
    for (int32_t start = 0; start < Count; start += Block) {
        const int32_t end = std::min(Count, start + Block);
        float local = 0;
        for (int32_t i = start - (Taps - 1); i < end; ++i)
            local = std::max(local, std::abs(fresh[i]));
        float sampleMax = 0;
        for (int32_t i = start; i < end; ++i)
            sampleMax = std::max(sampleMax, std::abs(fresh[i]));
        FPeak = std::max(FPeak, sampleMax);
        if (local * FGainBound <= FPeak || FPhases == 1)
            continue;
        // A whole block of positions per tap, one row after the other: the inner loop works on whole
        // vectors. Positions past the end read the zeros after it and are not counted.
        for (int32_t r = 0; r + 1 < FPhases; ++r) {
            const float* row = FKernel.data() + static_cast<ptrdiff_t>(r) * Taps;
            std::array<float, Block> sums{};
            for (int32_t m = 0; m < Taps; ++m) {
                const float k = row[m];
                const float* x = fresh + start - m;
                for (int32_t j = 0; j < Block; ++j)
                    sums[static_cast<size_t>(j)] += k * x[j];
            }
            for (int32_t j = 0; j < end - start; ++j)
                FPeak = std::max(FPeak, std::abs(sums[static_cast<size_t>(j)]));
        }
    }
}

double TTruePeak::Finish() {
    // The interpolator looks Taps / 2 samples ahead: silence after the end brings out the last values.
    const std::vector<float> silence(static_cast<size_t>(FChannels) * (Taps / 2), 0.0f);
    Add(silence.data(), Taps / 2);
    return FPeak;
}
