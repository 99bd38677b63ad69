#include "converters/audio_procs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The filter is defined with these rounded literals, not with constants computed from pi.
constexpr double TwoPi = 6.28318530718;
constexpr double FourPi = 12.56637061436;

// The modified Bessel function of the first kind, order 0, from its power series; the terms fall below the
// sum's last bit long before X = 2 * KaiserBeta needs more than 60 of them.
double BesselI0(double X) {
    const double quarterSquare = X * X / 4;
    double term = 1;
    double sum = 1;
    for (int k = 1; k < 100 && term > sum * 1e-17; ++k) {
        term *= quarterSquare / static_cast<double>(k * k);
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
    const size_t rows = Kernel.size() / static_cast<size_t>(Taps);
    std::vector<double> row(static_cast<size_t>(Taps));
    for (size_t r = 0; r < rows; ++r) {
        double sum = 0;
        for (int32_t m = 0; m < Taps; ++m) {
            const double d = static_cast<double>(r) / Phases + Lead - m;
            double value = 0;
            if (std::abs(d) < Span / 2) {
                const double w = WindowValue(Window, d + Span / 2, Span);
                value = d != 0 ? std::sin(TwoPi * CutOff * d) / d * w : TwoPi * CutOff * w;
            }
            row[static_cast<size_t>(m)] = value;
            sum += value;
        }
        for (int32_t m = 0; m < Taps; ++m)
            Kernel[r * static_cast<size_t>(Taps) + static_cast<size_t>(m)] =
                static_cast<float>(row[static_cast<size_t>(m)] / sum);
    }
}
