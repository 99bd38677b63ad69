#include "converters/audio_procs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The filter is defined with these rounded literals, not with constants computed from pi.
constexpr double TwoPi = 6.28318530718;
constexpr double FourPi = 12.56637061436;

// The modified Bessel function of the first kind, order 0, from its power series; the terms fall below the
// sum's last bit long before X = 2 * KaiserBeta needs more than 60 of them.
double BesselI0(double X) {
    static const std::array<double, 100> inverseSquares = [] {
        std::array<double, 100> values{};
        for (size_t k = 1; k < values.size(); ++k)
            values[k] = 1.0 / static_cast<double>(k * k);
        return values;
    }();
    const double quarterSquare = X * X / 4;
    double term = 1;
    double sum = 1;
    for (size_t k = 1; k < inverseSquares.size() && term > sum * 1e-17; ++k) {
        term *= quarterSquare * inverseSquares[k];
        sum += term;
    }
    return sum;
}

} // namespace

double WindowValue(TFilterWindowType Window, double Position, double Length) {
    const double i = Position;
    switch (Window) {
    case fwHamming:
        return 0.54 - 0.46 * std::cos(TwoPi * i / Length);
    case fwHann:
        return (1 - std::cos(TwoPi * i / Length)) / 2;
    case fwKaiser: {
        static const double atCentre = BesselI0(KaiserBeta);
        const double u = 2 * i / Length - 1;
        return BesselI0(KaiserBeta * std::sqrt(std::max(0.0, 1 - u * u))) / atCentre;
    }
    case fwBlackman:
        break;
    }
    return 0.42 - 0.5 * std::cos(TwoPi * i / Length) + 0.08 * std::cos(FourPi * i / Length);
}

double TransitionWidth(TFilterWindowType Window) {
    switch (Window) {
    case fwHamming:
        return 3.3;
    case fwHann:
        return 3.1;
    case fwKaiser:
        // Kaiser's design formulas: the attenuation that beta gives, and the width that attenuation needs.
        return (KaiserBeta / 0.1102 + 8.7 - 7.95) / 14.36;
    case fwBlackman:
        break;
    }
    return 5.5;
}

void MakePolyphaseKernel(std::span<float> Kernel, int32_t Taps, int32_t Phases, int32_t Lead, double CutOff,
                         double Span, TFilterWindowType Window) {
    // Every coefficient lies on the grid of offsets k / Phases, and the windowed sinc is even: it is worked
    // out once for each k >= 0 inside the window, its sine by rotation (exact every 64 steps).
    const auto reach = static_cast<int64_t>(std::ceil(Span / 2 * Phases));
    std::vector<double> prototype(static_cast<size_t>(reach + 1), 0.0);
    const double angle = TwoPi * CutOff / Phases;
    const double stepCos = std::cos(angle);
    const double stepSin = std::sin(angle);
    double sine = 0;
    double cosine = 1;
    for (int64_t k = 0; k <= reach; ++k) {
        if (k % 64 == 0) {
            sine = std::sin(angle * static_cast<double>(k));
            cosine = std::cos(angle * static_cast<double>(k));
        }
        const double d = static_cast<double>(k) / Phases;
        if (d < Span / 2) {
            const double w = WindowValue(Window, d + Span / 2, Span);
            prototype[static_cast<size_t>(k)] = k != 0 ? sine / d * w : TwoPi * CutOff * w;
        }
        const double nextSine = sine * stepCos + cosine * stepSin;
        cosine = cosine * stepCos - sine * stepSin;
        sine = nextSine;
    }
    const size_t rows = Kernel.size() / static_cast<size_t>(Taps);
    std::vector<double> row(static_cast<size_t>(Taps));
    for (size_t r = 0; r < rows; ++r) {
        double sum = 0;
        for (int32_t m = 0; m < Taps; ++m) {
            const int64_t k = std::abs(static_cast<int64_t>(r) + int64_t{Phases} * (Lead - m));
            const double value = k <= reach ? prototype[static_cast<size_t>(k)] : 0.0;
            row[static_cast<size_t>(m)] = value;
            sum += value;
        }
        for (int32_t m = 0; m < Taps; ++m)
            Kernel[r * static_cast<size_t>(Taps) + static_cast<size_t>(m)] =
                static_cast<float>(row[static_cast<size_t>(m)] / sum);
    }
}
