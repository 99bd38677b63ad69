#include "converters/audio_procs.h"

#include <cmath>

namespace {

// The filter is defined with these rounded literals, not with constants computed from pi.
constexpr double TwoPi = 6.28318530718;
constexpr double FourPi = 12.56637061436;

} // namespace

double WindowValue(TFilterWindowType Window, int32_t Index, int32_t Length) {
    const double i = Index;
    switch (Window) {
    case fwHamming:
        return 0.54 - 0.46 * std::cos(TwoPi * i / Length);
    case fwHann:
        return (1 - std::cos(TwoPi * i / Length)) / 2;
    case fwBlackman:
        break;
    }
    return 0.42 - 0.5 * std::cos(TwoPi * i / Length) + 0.08 * std::cos(FourPi * i / Length);
}

void MakeLowPassKernel(std::span<double> Kernel, float CutOff, TFilterWindowType Window) {
    const auto length = static_cast<int32_t>(Kernel.size());
    const int32_t middle = length / 2;
    const double fc = CutOff;
    double sum = 0;
    for (int32_t i = 0; i < length; ++i) {
        const double d = i - middle;
        const double w = WindowValue(Window, i, length);
        Kernel[i] = d != 0 ? std::sin(TwoPi * fc * d) / d * w : TwoPi * fc * w;
        sum += Kernel[i];
    }
    for (double& tap : Kernel)
        tap /= sum;
}
