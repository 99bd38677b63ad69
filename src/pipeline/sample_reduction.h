// TSampleReduction: wider samples (24/32-bit integers, 32/64-bit floats) to 16 bits with triangular (TPDF)
// dither from a seeded generator, so that quiet passages keep their detail and every run gives the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian sample layouts a source may hold.
enum class TWideSampleFormat { Int24, Int32, Float32, Float64 };

class TSampleReduction {
public:
    static constexpr uint64_t DefaultSeed = 0x9E3779B97F4A7C15ULL;

    explicit TSampleReduction(uint64_t Seed = DefaultSeed) noexcept;

    // Starts the dither sequence again from the seed; a reader calls it at the start of each run.
    void Restart() noexcept;

    // A signed sample of Bits significant bits (1 to 32), right-justified. 16 bits or fewer are widened
    // exactly, without dither.
    int16_t FromInteger(int32_t Sample, int32_t Bits) noexcept;
    // A float sample with full scale at +-1.0; beyond it is clipped, NaN is silence.
    int16_t FromFloat(double Sample) noexcept;

    // Count samples of Format, one every SourceStep bytes from Source, to 16-bit little-endian samples one
    // every TargetStep bytes from Target: a plane of a frame straight into its interleaved place. The same
    // samples and dither sequence as the calls above, without a call per sample.
    void Reduce(TWideSampleFormat Format, const uint8_t* Source, size_t SourceStep, size_t Count,
                uint8_t* Target, size_t TargetStep) noexcept;
    // Count packed samples of Format to packed 16-bit samples.
    void Reduce(TWideSampleFormat Format, const uint8_t* Source, size_t Count, uint8_t* Target) noexcept {
        Reduce(Format, Source, static_cast<size_t>(BytesPerSample(Format)), Count, Target, 2);
    }

    static constexpr int32_t BytesPerSample(TWideSampleFormat Format) noexcept {
        switch (Format) {
        case TWideSampleFormat::Int24:
            return 3;
        case TWideSampleFormat::Int32:
        case TWideSampleFormat::Float32:
            return 4;
        case TWideSampleFormat::Float64:
            return 8;
        }
        return 0;
    }

private:
    uint64_t FSeed;
    uint64_t FState = 0;
};
