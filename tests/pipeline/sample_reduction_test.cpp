// Dithered reduction to 16 bits: exact widening, repeatable dither, its statistics, clipping, byte layouts.
#include "pipeline/sample_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Samples of 16 bits or fewer are shifted up by 16 - Bits, which loses nothing, so the results
// must be exact on every repeat.
TEST(SampleReduction, NarrowSamplesWidenExactlyWithoutDither) {
    struct Case {
        int32_t Sample, Bits;
        int16_t Expected;
    };
    // At 8 bits 127 becomes 127 * 256 = 32512, at 12 bits 5 becomes 5 * 16 = 80, and at 1 bit -1
    // becomes -32768.
    const Case cases[] = {{-32768, 16, -32768}, {32767, 16, 32767}, {0, 16, 0},     {-128, 8, -32768},
                          {127, 8, 32512},      {5, 12, 80},        {-1, 1, -32768}};
    TSampleReduction reduction;
    for (int repeat = 0; repeat < 50; ++repeat)
        for (const Case& c : cases)
            EXPECT_EQ(reduction.FromInteger(c.Sample, c.Bits), c.Expected) << c.Sample << "/" << c.Bits;
}

TEST(SampleReduction, SameSeedGivesTheSameSamplesAndRestartRepeatsThem) {
    // The inputs run from -30000 to 43963, about -117 to 172 steps of 256, and mostly fall between
    // two steps, where the dither decides which one comes out.
    auto run = [](TSampleReduction& reduction) {
        std::vector<int16_t> out;
        for (int32_t i = 0; i < 2000; ++i)
            out.push_back(reduction.FromInteger(i * 37 - 30000, 24));
        return out;
    };
    TSampleReduction first, second, other(12345);
    const auto a = run(first);
    EXPECT_EQ(a, run(second));
    EXPECT_NE(a, run(other));
    // Without the restart this run would go on from where 2000 samples left the dither sequence,
    // not from its beginning.
    first.Restart();
    EXPECT_EQ(a, run(first));
}

// TPDF dither leaves no bias and an error whose power does not depend on the signal: 1/4 of a step squared
// (1/6 from the dither, 1/12 from the rounding), whatever the fraction of a step the input carries.
TEST(SampleReduction, DitherErrorIsUnbiasedAndIndependentOfTheSignal) {
    // One input kind. Step is one 16-bit step in the input's own units, 2^24 / 2^16 = 256 for
    // 24-bit integers, and Reduce takes a value in those units.
    struct Format {
        const char* Name;
        double Step;
        std::function<int16_t(TSampleReduction&, double)> Reduce;
    };
    const Format formats[] = {
        {"int24", 256.0, [](TSampleReduction& r, double v) { return r.FromInteger(int32_t(v), 24); }},
        {"int32", 65536.0, [](TSampleReduction& r, double v) { return r.FromInteger(int32_t(v), 32); }},
        {"float", 1.0 / 32768.0, [](TSampleReduction& r, double v) { return r.FromFloat(v); }},
    };
    for (const Format& format : formats) {
        // Levels count 16-bit steps in quarters, so the integer formats get whole numbers: 0.25 *
        // 256 = 64, and 1234.5 * 65536 = 80904192 still fits int32_t.
        for (const double level : {-1000.0, 0.0, 0.25, 0.5, 0.75, 1234.5}) {
            TSampleReduction reduction;
            const int count = 40000;
            double sum = 0, sumSquares = 0;
            for (int i = 0; i < count; ++i) {
                const int16_t out = format.Reduce(reduction, level * format.Step);
                const double error = out - level;
                // Dither reaches at most one step either way and rounding adds at most half a
                // step; the 1e-9 lets an error of exactly 1.5 through.
                ASSERT_LT(std::abs(error), 1.5 + 1e-9) << format.Name << " " << level;
                sum += error;
                sumSquares += error * error;
            }
            const double mean = sum / count;
            EXPECT_NEAR(mean, 0.0, 0.02) << format.Name << " " << level;
            // The mean square less the squared mean is the variance, so a small remaining bias is
            // not counted twice.
            EXPECT_NEAR(sumSquares / count - mean * mean, 0.25, 0.02) << format.Name << " " << level;
        }
    }
}

// Without dither a tone below half a step rounds to silence; with it the tone survives in the noise.
TEST(SampleReduction, ToneBelowOneStepSurvives) {
    TSampleReduction reduction;
    double correlation = 0;
    int nonZero = 0;
    const int count = 48000;
    for (int i = 0; i < count; ++i) {
        // One period takes 48 samples, so the loop covers 1000 whole periods and the squares of
        // the tone sum to N / 2, which the factor 2 / N below cancels.
        const double tone = std::sin(2 * std::numbers::pi * 1000 * i / 48000.0);
        // The peak is 0.4 * 256 = 102.4 in 24-bit units, rounded to a whole 24-bit value before
        // the reduction sees it.
        const int16_t out = reduction.FromInteger(int32_t(std::lround(0.4 * 256 * tone)), 24);
        correlation += out * tone;
        nonZero += out != 0;
    }
    // Plain rounding would give only zeros, while triangular dither alone moves about a quarter of
    // silent samples off zero, well above this tenth.
    EXPECT_GT(nonZero, count / 10);
    // The tone's amplitude comes back from the correlation: 2/N * sum(out * tone) ~ 0.4.
    EXPECT_NEAR(2 * correlation / count, 0.4, 0.05);
}

TEST(SampleReduction, FullScaleClipsAndNeverWraps) {
    TSampleReduction reduction;
    const double inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5000; ++i) {
        // 0.99999 is 32767.67 steps. Dither takes it down to 32766.67 at the lowest, which still
        // rounds to 32767, and anything higher must stop there.
        for (const double top : {1.0, 1.5, inf, 0.99999})
            ASSERT_EQ(reduction.FromFloat(top), 32767) << top;
        // Dither of nearly +1 lifts -32768 to about -32767, so the bottom is only bounded; a value
        // that wrapped would be positive and fail.
        for (const double bottom : {-1.0, -2.0, -inf})
            ASSERT_LE(reduction.FromFloat(bottom), -32767) << bottom;
        // NaN counts as silence: what remains is the dither alone, which rounds to -1, 0 or 1.
        ASSERT_LE(std::abs(reduction.FromFloat(std::nan(""))), 1);
        ASSERT_EQ(reduction.FromInteger(INT32_MAX, 32), 32767);
        ASSERT_EQ(reduction.FromInteger(0x7FFFFF, 24), 32767);
        ASSERT_LE(reduction.FromInteger(INT32_MIN, 32), -32767);
        ASSERT_LE(reduction.FromInteger(-0x800000, 24), -32767);
    }
}

// Packed little-endian bytes decode to the values the per-sample calls take, in the same dither sequence.
TEST(SampleReduction, PackedBuffersDecodeLittleEndian) {
    const std::vector<int32_t> ints = {0, 1, -1, 0x123456, -0x654321, 0x7FFFFF, -0x800000, 300};
    const std::vector<int32_t> ints32 = {0, -1, INT32_MAX, INT32_MIN, 0x12345678, -0x0FEDCBA9, 65536 * 3};
    const std::vector<double> floats = {0.0, -0.5, 0.999, -1.0, 1.25, 1e-6, -0.123456789};
    struct Case {
        TWideSampleFormat Format;
        std::vector<uint8_t> Bytes;
        std::vector<int16_t> Expected;
    };
    std::vector<Case> cases(4);
    // Makes the expected values one sample at a time. It is restarted before each format because
    // each buffer below is reduced by a new object, whose dither starts from the beginning.
    TSampleReduction expected;
    cases[0].Format = TWideSampleFormat::Int24;
    for (int32_t v : ints) {
        // Shifting puts the low byte first whatever the host's byte order: 0x123456 gives 56 34
        // 12. The unsigned cast keeps sign bits out of the shift.
        for (int b = 0; b < 3; ++b)
            cases[0].Bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        cases[0].Expected.push_back(expected.FromInteger(v, 24));
    }
    expected.Restart();
    cases[1].Format = TWideSampleFormat::Int32;
    for (int32_t v : ints32) {
        for (int b = 0; b < 4; ++b)
            cases[1].Bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        cases[1].Expected.push_back(expected.FromInteger(v, 32));
    }
    expected.Restart();
    cases[2].Format = TWideSampleFormat::Float32;
    for (double v : floats) {
        uint32_t raw;
        // The expected value is made from the narrowed float too, so both sides carry the same
        // loss of precision.
        const float f = float(v);
        std::memcpy(&raw, &f, 4);
        for (int b = 0; b < 4; ++b)
            cases[2].Bytes.push_back(uint8_t(raw >> (8 * b)));
        cases[2].Expected.push_back(expected.FromFloat(f));
    }
    expected.Restart();
    cases[3].Format = TWideSampleFormat::Float64;
    for (double v : floats) {
        uint64_t raw;
        std::memcpy(&raw, &v, 8);
        for (int b = 0; b < 8; ++b)
            cases[3].Bytes.push_back(uint8_t(raw >> (8 * b)));
        cases[3].Expected.push_back(expected.FromFloat(v));
    }
    for (const Case& c : cases) {
        const size_t count = c.Expected.size();
        ASSERT_EQ(c.Bytes.size(), count * TSampleReduction::BytesPerSample(c.Format));
        std::vector<uint8_t> out(count * 2);
        TSampleReduction reduction;
        reduction.Reduce(c.Format, c.Bytes.data(), count, out.data());
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(int16_t(out[2 * i] | out[2 * i + 1] << 8), c.Expected[i])
                << "format " << int(c.Format) << " sample " << i;
    }
}

// A plane of one channel straight into its interleaved place: every third sample read, every third 16-bit
// slot written and the others left alone; the strided reduction gives the per-sample calls' values, in
// their dither sequence, at and beyond full scale, and for NaN.
TEST(SampleReduction, StridedBlocksMatchTheSampleCalls) {
    // 1031 is prime, so code working in blocks of 2 to 1030 samples has a partial block left at
    // the end.
    constexpr size_t count = 1031, step = 3;
    const double floatEdges[] = {1.0,  -1.0,         1.5,
                                 -2.0, std::nan(""), -std::numeric_limits<double>::infinity()};
    const int32_t edges24[] = {0x7FFFFF, -0x800000, 0, -1, 1, 0x7FFF80};
    const int32_t edges32[] = {INT32_MAX, INT32_MIN, 0, -1, 1, 0x7FFF8000};
    for (const TWideSampleFormat format : {TWideSampleFormat::Int24, TWideSampleFormat::Int32,
                                           TWideSampleFormat::Float32, TWideSampleFormat::Float64}) {
        const auto size = static_cast<size_t>(TSampleReduction::BytesPerSample(format));
        // The two channels that are not read hold a filler, so a wrong stride picks up foreign
        // values and breaks the match.
        std::vector<uint8_t> bytes(count * step * size, 0xA5);
        std::vector<int16_t> expected;
        TSampleReduction reference;
        for (size_t i = 0; i < count; ++i) {
            // Edge values every 50 samples, a tone of varying level between them.
            const bool edge = i % 50 < 6;
            const double tone = std::sin(0.37 * double(i)) * 0.999 / double(1 + i % 7);
            uint8_t* at = bytes.data() + i * step * size;
            if (format == TWideSampleFormat::Int24 || format == TWideSampleFormat::Int32) {
                const int32_t bits = format == TWideSampleFormat::Int24 ? 24 : 32;
                // The remainder 0 to 5 indexes the six edge values. Otherwise the tone, at most
                // 0.999, is scaled by 2^(bits - 1) and so stays within int32_t.
                const int32_t v = edge ? (bits == 24 ? edges24 : edges32)[i % 50]
                                       : int32_t(tone * std::ldexp(1.0, bits - 1));
                for (size_t b = 0; b < size; ++b)
                    at[b] = uint8_t(uint32_t(v) >> (8 * b));
                expected.push_back(reference.FromInteger(v, bits));
            } else if (format == TWideSampleFormat::Float32) {
                const float f = float(edge ? floatEdges[i % 50] : tone);
                std::memcpy(at, &f, 4);
                expected.push_back(reference.FromFloat(f));
            } else {
                const double v = edge ? floatEdges[i % 50] : tone;
                std::memcpy(at, &v, 8);
                expected.push_back(reference.FromFloat(v));
            }
        }
        std::vector<uint8_t> out(count * step * 2, 0x5A);
        TSampleReduction reduction;
        // Both strides are in bytes: for 24-bit input each sample is 3 * 3 = 9 bytes after the
        // last, and each output slot 3 * 2 = 6.
        reduction.Reduce(format, bytes.data(), step * size, count, out.data(), step * 2);
        for (size_t i = 0; i < count * step; ++i) {
            const int16_t value = int16_t(out[2 * i] | out[2 * i + 1] << 8);
            if (i % step == 0)
                ASSERT_EQ(value, expected[i / step]) << "format " << int(format) << " sample " << i / step;
            else
                ASSERT_EQ(value, int16_t(0x5A5A)) << "format " << int(format) << " slot " << i;
        }
    }
}

} // namespace
