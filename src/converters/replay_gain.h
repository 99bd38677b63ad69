// ReplayGain 2.0 figures from loudness measures: track and album gains and peaks as their tags hold them,
// the Opus R128 gains, and the keys that group rows into albums.
#pragma once

#include "converters/loudness_meter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr double ReplayGainReferenceLufs = -18.0;
inline constexpr double R128ReferenceLufs = -23.0;

// The gain that brings IntegratedLufs to -18 LUFS, in dB; none when the loudness is not finite (silence).
std::optional<double> ReplayGainDb(double IntegratedLufs);
// The same towards -23 LUFS in steps of 1/256 dB (Q7.8), saturated to 16 bits, as R128_TRACK_GAIN and
// R128_ALBUM_GAIN hold it.
std::optional<int16_t> R128Gain(double IntegratedLufs);

// "-6.52 dB": two decimals, halves to even, a point whatever the locale.
std::string GainText(double GainDb);
// "0.988553": the linear peak with six decimals.
std::string PeakText(double LinearPeak);

struct TReplayGain {
    std::optional<double> GainDb; // none for silence: write no gain
    double Peak = 0;              // linear true peak
};
TReplayGain TrackReplayGain(const TLoudnessMeasure& Measure);
// The album's gain from the gated loudness of all its tracks together; its peak is the highest track peak.
TReplayGain AlbumReplayGain(const std::vector<TLoudnessMeasure>& Tracks);

enum class TAlbumGrouping { ByFolder, ByTags };
// Rows with equal keys form one album: by the source file's folder, or by ALBUM and ALBUMARTIST. A row
// without an ALBUM falls back to its folder, so loose tracks of different folders stay apart.
std::string AlbumKey(TAlbumGrouping Grouping, const std::string& SourcePath, const std::string& Album,
                     const std::string& AlbumArtist);
