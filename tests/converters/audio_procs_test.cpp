#include "converters/audio_procs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
                                         TWindowCase{fwBlackman, 0.0},
                                         TWindowCase{fwKaiser, 1 / std::cyl_bessel_i(0.0, KaiserBeta)}));

// Between the taps the windows follow the same formulas; Kaiser's is I0(beta sqrt(1 - u^2)) / I0(beta) with
// u running from -1 to 1 over the window.
TEST(Window, TakesPositionsBetweenTaps) {
    EXPECT_DOUBLE_EQ(WindowValue(fwHann, 2.5, 10), (1 - std::cos(6.28318530718 * 2.5 / 10)) / 2);
    for (const double x : {0.5, 3.25, 7.0}) {
        const double u = 2 * x / 8 - 1;
        EXPECT_NEAR(WindowValue(fwKaiser, x, 8),
                    std::cyl_bessel_i(0.0, KaiserBeta * std::sqrt(1 - u * u)) /
                        std::cyl_bessel_i(0.0, KaiserBeta),
                    1e-14)
            << x;
    }
}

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
    int32_t Taps;
    int32_t Phases;
    int32_t Rows; // Phases, or Phases + 1 for a kernel interpolated between rows
    double CutOff;
    double Span;
};

class KernelTest : public testing::TestWithParam<TKernelCase> {};

TEST_P(KernelTest, RowsAddUpToOneAndFollowTheWindowedSinc) {
    const auto [window, taps, phases, rows, cutOff, span] = GetParam();
    const int32_t lead = static_cast<int32_t>(std::ceil(span / 2)) - 1;
    std::vector<float> kernel(static_cast<size_t>(rows * taps));
    MakePolyphaseKernel(kernel, taps, phases, lead, cutOff, span, window);
    const double twoPiFc = 6.28318530718 * cutOff;
    for (int32_t r = 0; r < rows; ++r) {
        const float* row = kernel.data() + static_cast<size_t>(r) * taps;
        EXPECT_NEAR(std::accumulate(row, row + taps, 0.0), 1.0, 1e-5) << r;
        // Up to the row's scale, sin(2 pi fc d) / d times the window at d, and 0 outside the window.
        double scale = 0;
        for (int32_t m = 0; m < taps; ++m) {
            const double d = static_cast<double>(r) / phases + lead - m;
            const double expected = std::abs(d) >= span / 2 ? 0
                                    : d == 0
                                        ? twoPiFc * WindowValue(window, span / 2, span)
                                        : std::sin(twoPiFc * d) / d * WindowValue(window, d + span / 2, span);
            if (scale == 0 && std::abs(expected) > 0.1)
                scale = row[m] / expected;
            if (scale != 0) {
                EXPECT_NEAR(row[m], scale * expected, 1e-6) << r << " " << m;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest,
                         testing::Values(TKernelCase{fwKaiser, 128, 4, 4, 0.475, 128},
                                         TKernelCase{fwBlackman, 144, 147, 147, 0.45, 139.3},
                                         TKernelCase{fwHamming, 16, 2048, 2049, 0.25, 7},
                                         TKernelCase{fwHann, 16, 1, 1, 0.4, 2}));

// The window's converter's kernel, 128 taps of Kaiser's window cut off half its transition band below
// Nyquist: flat within 0.1 dB up to 0.45 of the rate, at least 96 dB down from 0.5 on. Its response is that
// of all rows interleaved at Phases times the rate.
TEST(Kernel, KaiserOfOneHundredAndTwentyEightTapsMeetsTheGoals) {
    constexpr int32_t Taps = 128;
    constexpr int32_t Phases = 3;
    const double cutOff = 0.5 - TransitionWidth(fwKaiser) / (2.0 * Taps);
    std::vector<float> kernel(Taps * Phases);
    MakePolyphaseKernel(kernel, Taps, Phases, Taps / 2 - 1, cutOff, Taps, fwKaiser);
    const auto response = [&](double F) {
        std::complex<double> sum = 0;
        for (int32_t r = 0; r < Phases; ++r)
            for (int32_t m = 0; m < Taps; ++m) {
                const double d = static_cast<double>(r) / Phases + Taps / 2 - 1 - m;
                sum += static_cast<double>(kernel[static_cast<size_t>(r) * Taps + static_cast<size_t>(m)]) *
                       std::polar(1.0, -2 * std::numbers::pi * F * d);
            }
        return 20 * std::log10(std::abs(sum) / Phases);
    };
    for (double f = 0; f <= 0.45; f += 0.005)
        EXPECT_NEAR(response(f), 0.0, 0.1) << f;
    for (double f = 0.5; f <= Phases / 2.0; f += 0.0037)
        EXPECT_LT(response(f), -96) << f;
}

} // namespace
