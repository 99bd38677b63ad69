#include "pipeline/sample_reduction.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

int16_t Clip16(int64_t Value) noexcept {
    if (Value > INT16_MAX)
        return INT16_MAX;
    if (Value < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(Value);
}

uint32_t Read32(const uint8_t* Bytes) noexcept {
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

void Write16(uint8_t* Bytes, int16_t Value) noexcept {
    const auto bits = static_cast<uint16_t>(Value);
    Bytes[0] = static_cast<uint8_t>(bits);
    Bytes[1] = static_cast<uint8_t>(bits >> 8);
}

// Floats carry 16 bits below the 16-bit step: finer than the dither needs, coarse enough for int64.
constexpr int32_t FloatShift = 16;
constexpr double FloatScale = 2147483648.0; // full scale times 2^FloatShift

} // namespace

TSampleReduction::TSampleReduction(uint64_t Seed) noexcept : FSeed(Seed) {
    Restart();
}

void TSampleReduction::Restart() noexcept {
    FState = FSeed;
}

// PCG32 (XSH-RR): small, fast and without the weak low bits of a plain congruential generator.
uint32_t TSampleReduction::NextRandom() noexcept {
    const uint64_t old = FState;
    FState = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    return std::rotr(xorshifted, static_cast<int>(old >> 59));
}

int16_t TSampleReduction::Quantize(int64_t Value, int32_t Shift) noexcept {
    // The difference of two uniform values of one step each: triangular over (-1, +1) steps.
    const uint32_t random = NextRandom();
    const int64_t first = (random >> 16) >> (16 - Shift);
    const int64_t second = (random & 0xFFFF) >> (16 - Shift);
    const int64_t dithered = Value + first - second;
    const int64_t step = int64_t{1} << Shift;
    const int64_t half = step >> 1;
    int64_t quotient = dithered >> Shift; // floor, also for negative values
    const int64_t remainder = dithered & (step - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;
    return Clip16(quotient);
}

int16_t TSampleReduction::FromInteger(int32_t Sample, int32_t Bits) noexcept {
    if (Bits <= 16) {
        if (Bits < 1)
            return 0;
        return static_cast<int16_t>(static_cast<uint32_t>(Sample) << (16 - Bits));
    }
    if (Bits > 32)
        Bits = 32;
    return Quantize(Sample, Bits - 16);
}

int16_t TSampleReduction::FromFloat(double Sample) noexcept {
    if (std::isnan(Sample))
        Sample = 0.0;
    else if (Sample > 1.0)
        Sample = 1.0;
    else if (Sample < -1.0)
        Sample = -1.0;
    // Scaling by a power of two is exact; rounding keeps 1/65536 of a step, far below the dither.
    return Quantize(static_cast<int64_t>(std::nearbyint(Sample * FloatScale)), FloatShift);
}

void TSampleReduction::Reduce(TWideSampleFormat Format, const uint8_t* Source, size_t Count,
                              uint8_t* Target) noexcept {
    const auto size = static_cast<size_t>(BytesPerSample(Format));
    for (size_t i = 0; i < Count; ++i, Source += size, Target += 2) {
        int16_t value = 0;
        switch (Format) {
        case TWideSampleFormat::Int24: {
            // Shifted to the top of 32 bits and back: sign extension without a branch.
            const uint32_t raw = static_cast<uint32_t>(Source[0]) << 8 |
                                 static_cast<uint32_t>(Source[1]) << 16 |
                                 static_cast<uint32_t>(Source[2]) << 24;
            value = FromInteger(static_cast<int32_t>(raw) >> 8, 24);
            break;
        }
        case TWideSampleFormat::Int32:
            value = FromInteger(static_cast<int32_t>(Read32(Source)), 32);
            break;
        case TWideSampleFormat::Float32:
            value = FromFloat(std::bit_cast<float>(Read32(Source)));
            break;
        case TWideSampleFormat::Float64: {
            const uint64_t raw =
                static_cast<uint64_t>(Read32(Source)) | static_cast<uint64_t>(Read32(Source + 4)) << 32;
            value = FromFloat(std::bit_cast<double>(raw));
            break;
        }
        }
        Write16(Target, value);
    }
}
