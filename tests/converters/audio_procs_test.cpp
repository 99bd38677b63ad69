#include "converters/audio_procs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

struct TWindowCase {
    TFilterWindowType Window;
    double First; // w(0), the window's minimum
};

class WindowTest : public testing::TestWithParam<TWindowCase> {};

TEST_P(WindowTest, IsPeriodicWithItsMinimumAtTheStartAndOneInTheMiddle) {
    const auto [window, first] = GetParam();
    for (const int32_t n : {6, 7, 30}) {
        EXPECT_NEAR(WindowValue(window, 0, n), first, 1e-15) << n;
        for (int32_t i = 1; i < n; ++i)
            EXPECT_NEAR(WindowValue(window, i, n), WindowValue(window, n - i, n), 1e-12) << n << " " << i;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_GE(WindowValue(window, i, n), first - 1e-15);
    }
    EXPECT_NEAR(WindowValue(window, 15, 30), 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowTest,
                         testing::Values(TWindowCase{fwHamming, 0.08}, TWindowCase{fwHann, 0.0},
                                         TWindowCase{fwBlackman, 0.0}));

// The rounded literals for 2 pi and 4 pi are part of the filter: at a quarter period the cosine of the
// literal is about 1e-12 away from that of pi itself, which the comparisons below resolve.
TEST(Window, UsesTheRoundedLiteralsForTwoPiAndFourPi) {
    EXPECT_DOUBLE_EQ(WindowValue(fwHamming, 1, 4), 0.54 - 0.46 * std::cos(6.28318530718 / 4));
    EXPECT_DOUBLE_EQ(WindowValue(fwHann, 1, 4), (1 - std::cos(6.28318530718 / 4)) / 2);
    EXPECT_DOUBLE_EQ(WindowValue(fwBlackman, 1, 8),
                     0.42 - 0.5 * std::cos(6.28318530718 / 8) + 0.08 * std::cos(12.56637061436 / 8));
    EXPECT_NE(WindowValue(fwHann, 1, 4), (1 - std::cos(2 * std::numbers::pi / 4)) / 2);
}

struct TKernelCase {
    TFilterWindowType Window;
    int32_t Width;
    float CutOff;
};

class KernelTest : public testing::TestWithParam<TKernelCase> {};

TEST_P(KernelTest, TapsAddUpToOneAndFollowTheWindowedSinc) {
    const auto [window, width, cutOff] = GetParam();
    std::vector<double> h(static_cast<size_t>(width));
    MakeLowPassKernel(h, cutOff, window);
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 1.0, 1e-12);

    // Up to the common scale, h(i) = sin(2 pi fc d) / d * w(i) with d = i - width div 2, and 2 pi fc w there.
    const int32_t middle = width / 2;
    const double twoPiFc = 6.28318530718 * static_cast<double>(cutOff);
    const double scale = h[middle] / (twoPiFc * WindowValue(window, middle, width));
    for (int32_t i = 0; i < width; ++i) {
        const double d = i - middle;
        const double expected = d == 0 ? twoPiFc : std::sin(twoPiFc * d) / d;
        EXPECT_NEAR(h[i], scale * expected * WindowValue(window, i, width), 1e-13) << i;
        EXPECT_LE(std::abs(h[i]), h[middle]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest,
                         testing::Values(TKernelCase{fwHamming, 30, 0.4f}, TKernelCase{fwHann, 30, 0.2f},
                                         TKernelCase{fwBlackman, 30, 0.4f * 0.91875f},
                                         TKernelCase{fwBlackman, 7, 0.4f}, TKernelCase{fwHamming, 6, 0.4f},
                                         TKernelCase{fwHann, 2, 0.1f}));

} // namespace
