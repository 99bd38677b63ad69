// The true-peak interpolator's blocks, chunks and channels: the peak is the same wherever they fall.
#include "converters/true_peak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Mono delayed by Delay frames on Channel of Channels, the others silent, handed over Chunk frames at a
// time.
double PeakOf(const std::vector<float>& Mono, int32_t Channels, int32_t Channel, int32_t Delay,
              int32_t Chunk) {
    const auto frames = static_cast<int32_t>(Mono.size()) + Delay;
    std::vector<float> samples(static_cast<size_t>(frames * Channels), 0.0f);
    for (size_t i = 0; i < Mono.size(); ++i)
        samples[(static_cast<size_t>(Delay) + i) * static_cast<size_t>(Channels) +
                static_cast<size_t>(Channel)] = Mono[i];
    TTruePeak peak;
    peak.Reset(Channels, 44100);
    for (int32_t at = 0; at < frames; at += Chunk)
        peak.Add(samples.data() + static_cast<ptrdiff_t>(at) * Channels, std::min(Chunk, frames - at));
    return peak.Finish();
}

// A quiet ripple, a lone loud sample, then two equal samples whose crest between them is the loudest of
// all. Where a block's own samples are quiet but its first positions still feel the crest at the end of
// the block before, that block must be worked out too: every delay puts the crest at another place.
TEST(TruePeak, SameWhereverTheBlocksChunksAndChannelsFall) {
    std::vector<float> mono(2000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.05f * static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    mono[700] = 0.65f;
    mono[1200] = 0.6f;
    mono[1201] = 0.6f;
    const double reference = PeakOf(mono, 1, 0, 0, 4096);
    EXPECT_GT(reference, 0.7);

    struct TCase {
        int32_t Channels;
        int32_t Channel;
        int32_t Delay;
        int32_t Chunk;
    };
    std::vector<TCase> cases;
    for (int32_t delay = 1; delay <= TTruePeak::Block + 1; ++delay)
        cases.push_back({1, 0, delay, 4096});
    for (const int32_t chunk : {1, 5, TTruePeak::Block - 1, TTruePeak::Block + 1, 500})
        for (const int32_t delay : {0, 13})
            cases.push_back({1, 0, delay, chunk});
    cases.push_back({2, 1, 5, 700});
    cases.push_back({3, 2, 5, 700});
    cases.push_back({6, 0, 5, 700});
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Channels << " channels, on " << c.Channel << ", delay "
                                        << c.Delay << ", chunks of " << c.Chunk);
        EXPECT_EQ(PeakOf(mono, c.Channels, c.Channel, c.Delay, c.Chunk), reference);
    }
}

} // namespace
