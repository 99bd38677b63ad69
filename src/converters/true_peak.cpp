#include "converters/true_peak.h"

#include "converters/audio_procs.h"

#include <algorithm>
#include <cmath>

void TTruePeak::Reset(int32_t Channels, int32_t SampleRate) {
    FChannels = Channels;
    FPhases = SampleRate < 96000 ? 4 : SampleRate < 192000 ? 2 : 1;
    std::vector<float> kernel(static_cast<size_t>(Taps * FPhases));
    // Cut off a little below the old Nyquist frequency, as resamplers do: the values between samples are
    // those of the audible band, and the measure agrees with the usual meters to a tenth of a dB.
    MakePolyphaseKernel(kernel, Taps, FPhases, Taps / 2, 0.47, Taps, fwKaiser);
    FKernel.assign(static_cast<size_t>(Taps * 4), 0.0f);
    FGainBound = 1;
    for (int32_t r = 1; r < FPhases; ++r) {
        float sum = 0;
        for (int32_t m = 0; m < Taps; ++m) {
            const float k = kernel[static_cast<size_t>(r * Taps + m)];
            FKernel[static_cast<size_t>(m * 4 + r - 1)] = k;
            sum += std::abs(k);
        }
        FGainBound = std::max(FGainBound, sum);
    }
    FSignals.assign(static_cast<size_t>(Channels), std::vector<float>(Taps - 1, 0.0f));
    FPeak = 0;
}

void TTruePeak::Add(const float* Samples, int32_t Frames) {
    for (int32_t c = 0; c < FChannels; ++c) {
        std::vector<float>& signal = FSignals[static_cast<size_t>(c)];
        const size_t kept = signal.size();
        signal.resize(kept + static_cast<size_t>(Frames));
        for (int32_t i = 0; i < Frames; ++i)
            signal[kept + static_cast<size_t>(i)] = Samples[static_cast<ptrdiff_t>(i) * FChannels + c];
        Interpolate(signal.data(), Frames);
        signal.erase(signal.begin(), signal.end() - (Taps - 1));
    }
}

// Signal holds Taps - 1 earlier samples, then Count new ones. The values between samples are worked out
// only where they could beat the peak so far: after the first loud passage that is rare, so the measure
// costs little more than finding the highest sample.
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
        // The phases of one position side by side, so that the loop over taps works on all at once.
        const float* kernel = FKernel.data();
        for (int32_t n = start; n < end; ++n) {
            float sums[4] = {0, 0, 0, 0};
            const float* newest = fresh + n;
            for (int32_t m = 0; m < Taps; ++m)
                for (int32_t r = 0; r < 4; ++r)
                    sums[r] += kernel[m * 4 + r] * newest[-m];
            for (const float sum : sums)
                FPeak = std::max(FPeak, std::abs(sum));
        }
    }
}

double TTruePeak::Finish() {
    // The interpolator looks Taps / 2 samples ahead: silence after the end brings out the last values.
    const std::vector<float> silence(static_cast<size_t>(FChannels) * (Taps / 2), 0.0f);
    Add(silence.data(), Taps / 2);
    return FPeak;
}
