/*
 * Turns loudness measures into gains and peaks, writes them as tag text, and builds the key that
 * groups rows into albums. Track and album gain share one formula, fed with a single track's
 * loudness or the combined one. A loudness that is not finite yields no gain, yet the peak is
 * still filled in.
 */
#include "converters/replay_gain.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Fixed decimals from an integer count of the last decimal's steps, so that no locale's separator slips in.
std::string FixedText(double Value, int32_t Decimals) {
    const int64_t scale = Decimals == 2 ? 100 : 1000000;
    const int64_t steps = RoundHalfEven(Value * static_cast<double>(scale));
    std::string fraction = std::to_string((steps < 0 ? -steps : steps) % scale);
    // Restores leading zeros: -0.05 at two decimals is -5 steps, so 5 becomes 05; the sign is
    // written apart because -5 / 100 is 0 and would lose it.
    fraction.insert(0, static_cast<size_t>(Decimals) - fraction.size(), '0');
    return (steps < 0 ? "-" : "") + std::to_string((steps < 0 ? -steps : steps) / scale) + "." + fraction;
}

} // namespace

std::optional<double> ReplayGainDb(double IntegratedLufs) {
    if (!std::isfinite(IntegratedLufs))
        return std::nullopt;
    return ReplayGainReferenceLufs - IntegratedLufs;
}

std::optional<int16_t> R128Gain(double IntegratedLufs) {
    if (!std::isfinite(IntegratedLufs))
        return std::nullopt;
    // -10 LUFS gives -13 * 256 = -3328; -160 LUFS gives 35072, which is clamped to 32767 before
    // the cast could wrap it.
    const int64_t q78 = RoundHalfEven((R128ReferenceLufs - IntegratedLufs) * 256);
    return static_cast<int16_t>(std::clamp<int64_t>(q78, INT16_MIN, INT16_MAX));
}

std::string GainText(double GainDb) {
    return FixedText(GainDb, 2) + " dB";
}

std::string PeakText(double LinearPeak) {
    return FixedText(LinearPeak, 6);
}

TReplayGain TrackReplayGain(const TLoudnessMeasure& Measure) {
    return {ReplayGainDb(Measure.IntegratedLufs), Measure.TruePeak};
}

TReplayGain AlbumReplayGain(const std::vector<TLoudnessMeasure>& Tracks) {
    TReplayGain album{ReplayGainDb(CombinedLoudness(Tracks)), 0};
    for (const TLoudnessMeasure& track : Tracks)
        album.Peak = std::max(album.Peak, track.TruePeak);
    return album;
}

std::string AlbumKey(TAlbumGrouping Grouping, const std::string& SourcePath, const std::string& Album,
                     const std::string& AlbumArtist) {
    // The kinds differ in their first byte and the parts are split by NUL, which no tag or path holds.
    if (Grouping == TAlbumGrouping::ByTags && !Album.empty())
        return std::string("t") + Album + '\0' + AlbumArtist;
    // Normalised as text, without asking the disk: a/./x.flac and a/y.flac both give fa.
    return "f" + std::filesystem::path(SourcePath).lexically_normal().parent_path().string();
}
