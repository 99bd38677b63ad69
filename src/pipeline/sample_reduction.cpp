#include "pipeline/sample_reduction.h"

#include "platform/byte_fields.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Every value is kept as a double that carries Shift bits below the 16-bit step: integers of at most 33
// bits, so that adding the dither and scaling by a power of two are exact, and plain loops over them
// vectorise.

// Floats carry 16 bits below the 16-bit step: finer than the dither needs.
constexpr int32_t FloatShift = 16;
constexpr double FloatScale = 2147483648.0; // full scale times 2^FloatShift
// Samples reduced per block: the generator runs over a block, the arithmetic then over all of it at once.
constexpr size_t BlockSize = 256;

// Rounds half to even, as the default rounding mode does, for magnitudes below 2^51: adding 1.5 * 2^52
// leaves no bits below the point. Unlike nearbyint it needs no library call and vectorises.
inline double RoundToInteger(double Value) noexcept {
    constexpr double magic = 6755399441055744.0;
    return (Value + magic) - magic;
}

// Full scale at +-1.0 clipped, NaN as silence, on the grid of FloatShift bits below the step. Scaling by a
// power of two is exact, and rounding keeps 1/65536 of a step, far below the dither; rounding before the
// clipping gives the same and lets the loop vectorise.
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
    const double steps = std::clamp(RoundToInteger(Value * StepScale), double{INT16_MIN}, double{INT16_MAX});
    return static_cast<int16_t>(static_cast<int32_t>(steps));
}

// PCG32 (XSH-RR): small, fast and without the weak low bits of a plain congruential generator.
constexpr uint64_t Multiplier = 6364136223846793005ULL;
constexpr uint64_t Increment = 1442695040888963407ULL;
// Four steps of it in one: state n + 4 from state n.
constexpr uint64_t Multiplier4 = Multiplier * Multiplier * Multiplier * Multiplier;
constexpr uint64_t Increment4 =
    Increment * (1 + Multiplier + Multiplier * Multiplier + Multiplier * Multiplier * Multiplier);

inline uint32_t Output(uint64_t State) noexcept {
    const auto xorshifted = static_cast<uint32_t>(((State >> 18) ^ State) >> 27);
    return std::rotr(xorshifted, static_cast<int>(State >> 59));
}

inline uint32_t NextRandom(uint64_t& State) noexcept {
    const uint64_t old = State;
    State = old * Multiplier + Increment;
    return Output(old);
}

// Count numbers of the sequence into Out. Four interleaved runs of it, each four steps at a time, keep the
// multiplications from waiting on one another: the same numbers, several times faster.
void FillRandoms(uint64_t& State, uint32_t* Out, size_t Count) noexcept {
    std::array<uint64_t, 4> lanes{};
    lanes[0] = State;
    for (size_t k = 1; k < lanes.size(); ++k)
        lanes[k] = lanes[k - 1] * Multiplier + Increment;
    size_t i = 0;
    for (; i + lanes.size() <= Count; i += lanes.size()) {
        for (size_t k = 0; k < lanes.size(); ++k) {
            Out[i + k] = Output(lanes[k]);
            lanes[k] = lanes[k] * Multiplier4 + Increment4;
        }
    }
    State = lanes[0];
    for (; i < Count; ++i)
        Out[i] = NextRandom(State);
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

// A block at a time: the loads, the dither's random numbers, the arithmetic, which vectorises, the stores.
template <TWideSampleFormat Format>
void ReduceBlocks(uint64_t& State, const uint8_t* Source, size_t SourceStep, size_t Count, uint8_t* Target,
                  size_t TargetStep) noexcept {
    constexpr int32_t shift = ShiftOf(Format);
    constexpr double stepScale = 1.0 / (1 << shift);
    std::array<double, BlockSize> values;
    std::array<uint32_t, BlockSize> randoms;
    std::array<int16_t, BlockSize> steps;
    uint64_t state = State;
    while (Count > 0) {
        const size_t n = std::min(Count, BlockSize);
        for (size_t i = 0; i < n; ++i, Source += SourceStep)
            values[i] = Load<Format>(Source);
        FillRandoms(state, randoms.data(), n);
        for (size_t i = 0; i < n; ++i)
            steps[i] = ToStep(Grid<Format>(values[i]) + Dither(randoms[i], shift), stepScale);
        for (size_t i = 0; i < n; ++i, Target += TargetStep)
            PutSample16(Target, steps[i]);
        Count -= n;
    }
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
        ReduceBlocks<TWideSampleFormat::Int24>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Int32:
        ReduceBlocks<TWideSampleFormat::Int32>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Float32:
        ReduceBlocks<TWideSampleFormat::Float32>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    case TWideSampleFormat::Float64:
        ReduceBlocks<TWideSampleFormat::Float64>(FState, Source, SourceStep, Count, Target, TargetStep);
        break;
    }
}
