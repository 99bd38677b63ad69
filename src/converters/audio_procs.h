// Audio_Procs: the window functions and the windowed-sinc low-pass kernel of the rate converter.
#pragma once

#include <cstdint>
#include <span>

enum TFilterWindowType { fwHamming = 0, fwHann = 1, fwBlackman = 2 };

// w(Index) of the periodic window of Length taps (divisor Length, not Length - 1), so w(i) = w(Length - i).
double WindowValue(TFilterWindowType Window, int32_t Index, int32_t Length);

// Fills Kernel with a low-pass kernel of Kernel.size() taps centred on tap size div 2, cut off at CutOff (a
// fraction of the sample rate the kernel runs at), windowed with Window and scaled so the taps add up to 1.
void MakeLowPassKernel(std::span<double> Kernel, float CutOff, TFilterWindowType Window);
