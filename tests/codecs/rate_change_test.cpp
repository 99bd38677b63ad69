// The rate change of a decoded stream: a stretch at another rate, handed over a frame at a time, comes out
// exactly as the rate converter makes it of the whole stretch at once, without the stretch being held.
#include "codecs/rate_change.h"
#include "converters/rate_converter.h"
#include "support/pcm_bytes.h"
#include "support/pcm_source.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> ConvertWhole(const std::vector<int16_t>& Samples, int32_t Channels, int32_t From,
                                  int32_t To) {
    TPcmSource source(nullptr, Samples, Channels, From);
    TRateConverter converter(nullptr);
    converter.SetOutSampleRate(To);
    converter.SetInput(&source);
    converter.BeginReading();
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(32768);
    for (int32_t n; (n = converter.ReadData(block.data(), static_cast<int32_t>(block.size()))) > 0;)
        out.insert(out.end(), block.begin(), block.begin() + n);
    converter.EndReading();
    converter.SetInput(nullptr);
    return out;
}

TEST(RateChange, AStretchComesOutAsTheWholeConversionWithoutBeingHeld) {
    struct TCase {
        int32_t Channels, StretchRate, FirstRate;
    };
    for (const TCase& c : {TCase{2, 22050, 44100}, TCase{2, 8000, 48000}, TCase{1, 48000, 8000}}) {
        SCOPED_TRACE(std::to_string(c.StretchRate) + " to " + std::to_string(c.FirstRate));
        // Thirty seconds: far more than the look-ahead the change holds (256 KiB and a chunk).
        const std::vector<int16_t> stretch = NoiseFrames(30 * c.StretchRate, c.Channels, 3);
        const std::vector<uint8_t> bytes = PcmBytes(stretch);
        const std::vector<int16_t> other = NoiseFrames(c.StretchRate, c.Channels, 4);
        const std::vector<uint8_t> otherBytes = PcmBytes(other);
        TRateChange change(c.FirstRate, c.Channels);
        TMemoryStream output;
        int64_t written = 0;
        const size_t piece = size_t{1152} * 2 * static_cast<size_t>(c.Channels);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const auto count = static_cast<int32_t>(std::min(piece, bytes.size() - at));
            written += change.Add(bytes.data() + at, count, c.StretchRate, output);
            EXPECT_TRUE(change.Gathering());
        }
        const int64_t beforeTheEnd = written;
        // Another rate ends the stretch first; Flush ends the last one.
        written +=
            change.Add(otherBytes.data(), static_cast<int32_t>(otherBytes.size()), c.StretchRate + 1, output);
        written += change.Flush(output);
        EXPECT_FALSE(change.Gathering());
        EXPECT_EQ(written, output.Size());

        std::vector<uint8_t> expected = ConvertWhole(stretch, c.Channels, c.StretchRate, c.FirstRate);
        const std::vector<uint8_t> second = ConvertWhole(other, c.Channels, c.StretchRate + 1, c.FirstRate);
        expected.insert(expected.end(), second.begin(), second.end());
        ASSERT_EQ(output.Size(), static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.Memory()));
        // Written as it comes, not at the stretch's end: all but the look-ahead's share.
        const double heldShare = (320.0 * 1024) / static_cast<double>(bytes.size());
        EXPECT_GT(static_cast<double>(beforeTheEnd),
                  static_cast<double>(expected.size() - second.size()) * (1 - heldShare));
    }
}

} // namespace
