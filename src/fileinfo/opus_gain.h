// ReplayGain fields and the Opus R128 gains: an Opus file states its gains as Q7.8 integers relative to
// -23 LUFS instead of ReplayGain's -18 LUFS, so an R128 gain is the ReplayGain gain - 5 dB.
#pragma once

#include "fileinfo/tag_model.h"

#include <optional>
#include <string>

// "-3.21 dB" -> "-2099"; nothing when the text holds no number.
std::optional<std::string> R128GainOf(const std::string& ReplayGain);
// "-2099" -> "-3.20 dB"; nothing when the text is no integer.
std::optional<std::string> ReplayGainOf(const std::string& R128Gain);

// For an Opus file: REPLAYGAIN_TRACK_GAIN / REPLAYGAIN_ALBUM_GAIN become R128_TRACK_GAIN / R128_ALBUM_GAIN
// and the other REPLAYGAIN_ fields (the peaks, the reference) are left out, as Opus players apply only the
// R128 gains.
void ReplayGainToR128(TTagModel& Tags);
// Back from an Opus file's R128 gains to the REPLAYGAIN_ fields (which the R128 gains replace).
void R128ToReplayGain(TTagModel& Tags);
