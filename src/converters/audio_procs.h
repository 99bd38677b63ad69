// Audio_Procs: the window functions and the windowed-sinc low-pass kernels of the rate converter.
#pragma once

#include <cstdint>
#include <span>

enum TFilterWindowType { fwHamming = 0, fwHann = 1, fwBlackman = 2, fwKaiser = 3 };

// w(Position) of the periodic window of Length taps (divisor Length, not Length - 1), so w(x) = w(Length -
// x); Position may lie between taps. fwKaiser has a fixed beta of KaiserBeta.
double WindowValue(TFilterWindowType Window, double Position, double Length);

// About 100 dB of stop-band attenuation.
inline constexpr double KaiserBeta = 10.0;

// The width of the window's transition band, from pass band to stop band, times the filter's length: a
// windowed-sinc filter of N taps falls from its pass band to its stop band over TransitionWidth / N of its
// sample rate.
double TransitionWidth(TFilterWindowType Window);

// A polyphase low-pass kernel: Kernel.size() / Taps rows of Taps coefficients. Row r samples the windowed
// sinc (cut off at CutOff cycles per sample, window Span samples long and centred on 0) at the offsets r /
// Phases + Lead - m for m = 0 ... Taps - 1; offsets outside the window give 0. Each row is scaled so its
// coefficients add up to 1.
void MakePolyphaseKernel(std::span<float> Kernel, int32_t Taps, int32_t Phases, int32_t Lead, double CutOff,
                         double Span, TFilterWindowType Window);
