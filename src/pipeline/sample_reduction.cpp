#include "pipeline/sample_reduction.h"

#include "platform/byte_fields.h"

#include <algorithm>
#include <bit>

namespace {

// Every value is kept as a double that carries Shift bits below the 16-bit step: integers of at most 33
// bits, so that adding the dither and scaling by a power of two are exact.

// Floats carry 16 bits below the 16-bit step: finer than the dither needs.
constexpr int32_t FloatShift = 16;
constexpr double FloatScale = 2147483648.0; // full scale times 2^FloatShift

// Adding 1.5 * 2^52 to a value below 2^51 in magnitude leaves no bits below the point: it rounds half to
// even, as the default rounding mode does, and the integer stands in the low bits of the sum. Unlike
// nearbyint it needs no library call.
constexpr double RoundingMagic = 6755399441055744.0;

inline double RoundToInteger(double Value) noexcept {
    return (Value + RoundingMagic) - RoundingMagic;
}

// Full scale at +-1.0 clipped, NaN as silence, on the grid of FloatShift bits below the step. Scaling by a
// power of two is exact, and rounding keeps 1/65536 of a step, far below the dither; rounding before the
// clipping gives the same, without a branch.
inline double FloatValue(double Sample) noexcept {
    const double value = std::clamp(RoundToInteger(Sample * FloatScale), -FloatScale, FloatScale);
    return value == value ? value : 0.0;
}

// The difference of two uniform values of one step each: triangular over (-1, +1) steps.
inline int32_t Dither(uint32_t Random, int32_t Shift) noexcept {
    const auto first = static_cast<int32_t>((Random >> 16) >> (16 - Shift));
    const auto second = static_cast<int32_t>((Random & 0xFFFF) >> (16 - Shift));
    return first - second;
}

// The dithered Value in steps (StepScale is 2^-Shift), rounded half to even and clipped to 16 bits.
inline int16_t ToStep(double Value, double StepScale) noexcept {
    const uint64_t sum = std::bit_cast<uint64_t>(Value * StepScale + RoundingMagic);
    const auto steps = static_cast<int32_t>(static_cast<uint32_t>(sum));
    return static_cast<int16_t>(std::clamp<int32_t>(steps, INT16_MIN, INT16_MAX));
}

// PCG32 (XSH-RR): small, fast and without the weak low bits of a plain congruential generator.
inline uint32_t NextRandom(uint64_t& State) noexcept {
    const uint64_t old = State;
    State = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    return std::rotr(xorshifted, static_cast<int>(old >> 59));
}

constexpr int32_t ShiftOf(TWideSampleFormat Format) noexcept {
    return Format == TWideSampleFormat::Int24 ? 8 : 16;
}

// One sample of Format at Source, as read: integers as they are, floats still unscaled.
template <TWideSampleFormat Format> double Load(const uint8_t* Source) noexcept {
    if constexpr (Format == TWideSampleFormat::Int24) {
        // Shifted to the top of 32 bits and back: sign extension without a branch.
        const uint32_t raw = static_cast<uint32_t>(Source[0]) << 8 | static_cast<uint32_t>(Source[1]) << 16 |
                             static_cast<uint32_t>(Source[2]) << 24;
        return static_cast<int32_t>(raw) >> 8;
    } else if constexpr (Format == TWideSampleFormat::Int32) {
        return static_cast<int32_t>(GetLE32(Source));
    } else if constexpr (Format == TWideSampleFormat::Float32) {
        return std::bit_cast<float>(GetLE32(Source));
    } else {
        return std::bit_cast<double>(GetLE64(Source));
    }
}

// A loaded sample on the grid below the step.
template <TWideSampleFormat Format> double Grid(double Loaded) noexcept {
    if constexpr (Format == TWideSampleFormat::Float32 || Format == TWideSampleFormat::Float64)
        return FloatValue(Loaded);
    else
        return Loaded;
}

// One sample of Format at Source, reduced with the dither of the random number.
template <TWideSampleFormat Format> int16_t ReduceOne(const uint8_t* Source, uint32_t Random) noexcept {
    constexpr int32_t shift = ShiftOf(Format);
    return ToStep(Grid<Format>(Load<Format>(Source)) + Dither(Random, shift), 1.0 / (1 << shift));
}

// The loop of Reduce for one format, with every step of a sample inlined.
template <TWideSampleFormat Format>
void ReduceSamples(uint64_t& State, const uint8_t* Source, size_t SourceStep, size_t Count, uint8_t* Target,
                   size_t TargetStep) noexcept {
    // A local copy: the byte stores could alias the member.
    uint64_t state = State;
    for (size_t i = 0; i < Count; ++i, Source += SourceStep, Target += TargetStep)
        PutSample16(Target, ReduceOne<Format>(Source, NextRandom(state)));
    State = state;
}

} // namespace

TSampleReduction::TSampleReduction(uint64_t Seed) noexcept : FSeed(Seed) {
    Restart();
}

void TSampleReduction::Restart() noexcept {
    FState = FSeed;
}

int16_t TSampleReduction::FromInteger(int32_t Sample, int32_t Bits) noexcept {
    if (Bits <= 16) {
        if (Bits < 1)
            return 0;
        return static_cast<int16_t>(static_cast<uint32_t>(Sample) << (16 - Bits));
    }
    const int32_t shift = std::min(Bits, 32) - 16;
    return ToStep(static_cast<double>(Sample) + Dither(NextRandom(FState), shift),
                  1.0 / static_cast<double>(int64_t{1} << shift));
}

int16_t TSampleReduction::FromFloat(double Sample) noexcept {
    return ToStep(FloatValue(Sample) + Dither(NextRandom(FState), FloatShift), 1.0 / (1 << FloatShift));
}

void TSampleReduction::Reduce(TWideSampleFormat Format, const uint8_t* Source, size_t SourceStep,
                              size_t Count, uint8_t* Target, size_t TargetStep) noexcept {
    switch (Format) {
    case TWideSampleFormat::Int24:
        ReduceSamples<TWideSampleFormat::Int24>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Int32:
        ReduceSamples<TWideSampleFormat::Int32>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Float32:
        ReduceSamples<TWideSampleFormat::Float32>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Float64:
        ReduceSamples<TWideSampleFormat::Float64>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    }
}
