// Dithered reduction of float planes (as AAC decodes) to interleaved 16-bit PCM: a plane at a time,
// straight into the interleaved places, against a call per sample.
#include "bench_support.h"

#include "pipeline/sample_reduction.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double Seconds = 10.0;
constexpr int32_t Rate = 44100;
constexpr size_t Channels = 2;
// Samples per channel in one decoded AAC frame.
constexpr size_t FrameSamples = 1024;

std::vector<float> MakePlanes() {
    const auto count = static_cast<size_t>(Seconds * Rate);
    std::vector<float> planes(count * Channels);
    for (size_t c = 0; c < Channels; ++c)
        for (size_t i = 0; i < count; ++i)
            planes[c * count + i] = 0.5f * std::sin(0.0123f * static_cast<float>(i * (c + 1)));
    return planes;
}

// Arg: 1 for a plane at a time, 0 for a call per sample.
void BM_SampleReductionFloatPlanes(benchmark::State& State) {
    const bool planesAtOnce = State.range(0) != 0;
    const std::vector<float> planes = MakePlanes();
    const size_t count = planes.size() / Channels;
    std::vector<uint8_t> out(planes.size() * 2);
    TSampleReduction reduction;
    const TProcessClock clock;
    for (auto _ : State) {
        for (size_t first = 0; first < count; first += FrameSamples) {
            const size_t n = std::min(FrameSamples, count - first);
            for (size_t c = 0; c < Channels; ++c) {
                const float* in = planes.data() + c * count + first;
                uint8_t* target = out.data() + (first * Channels + c) * 2;
                if (planesAtOnce) {
                    reduction.Reduce(TWideSampleFormat::Float32, reinterpret_cast<const uint8_t*>(in),
                                     sizeof(float), n, target, 2 * Channels);
                } else {
                    for (size_t i = 0; i < n; ++i, target += 2 * Channels) {
                        const int16_t value = reduction.FromFloat(in[i]);
                        std::memcpy(target, &value, 2);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetAudioCounters(State, static_cast<int64_t>(out.size()), Seconds, clock);
}
BENCHMARK(BM_SampleReductionFloatPlanes)->ArgName("planes")->Arg(0)->Arg(1)->UseRealTime();

} // namespace
