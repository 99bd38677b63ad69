/*
 * Converts gain texts between the two scales and applies that to a whole tag. The two text
 * functions parse, shift by 5 dB and format, giving nothing for text they cannot read; the two tag
 * functions run them over the track and album key pairs.
 */
#include "fileinfo/opus_gain.h"

#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr double R128Offset = 5.0;
constexpr double Q78 = 256.0;

struct TGainPair {
    const char* ReplayGainKey;
    const char* R128Key;
};
constexpr std::array<TGainPair, 2> GainKeys{{
    {"REPLAYGAIN_TRACK_GAIN", "R128_TRACK_GAIN"},
    {"REPLAYGAIN_ALBUM_GAIN", "R128_ALBUM_GAIN"},
}};

// std::from_chars takes neither leading spaces nor a plus sign. The view points into Text, which
// must outlive it.
std::string_view Trimmed(const std::string& Text) {
    std::string_view text(Text);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

// "-3 dB" gives (-3 - 5) * 256 = "-2048". Text after the number, such as the unit, is ignored.
std::optional<std::string> R128GainOf(const std::string& ReplayGain) {
    const std::string_view text = Trimmed(ReplayGain);
    double gain = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gain);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    // The field is a signed 16-bit number.
    const int64_t q = std::clamp<int64_t>(RoundHalfEven((gain - R128Offset) * Q78), -32768, 32767);
    return std::to_string(q);
}

// "-2048" gives -2048 / 256 + 5 = "-3.00 dB". Here the number must fill the whole text, so "-2048
// dB" gives nothing.
std::optional<std::string> ReplayGainOf(const std::string& R128Gain) {
    const std::string_view text = Trimmed(R128Gain);
    int32_t q = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), q);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.2f dB", q / Q78 + R128Offset);
    return std::string(buffer.data());
}

void ReplayGainToR128(TTagModel& Tags) {
    for (const TGainPair& pair : GainKeys) {
        // Removed first, so that no old R128 gain stays behind when the ReplayGain text is missing
        // or unreadable.
        Tags.Remove(pair.R128Key);
        if (const std::optional<std::string> q = R128GainOf(Tags.Value(pair.ReplayGainKey)))
            Tags.Set(pair.R128Key, *q);
    }
    // The keys are copied out before removal, because Remove changes the list being looped over.
    std::vector<std::string> replayGainKeys;
    for (const TTagField& field : Tags.Fields())
        if (field.Key.starts_with("REPLAYGAIN_"))
            replayGainKeys.push_back(field.Key);
    for (const std::string& key : replayGainKeys)
        Tags.Remove(key);
}

void R128ToReplayGain(TTagModel& Tags) {
    for (const TGainPair& pair : GainKeys) {
        // An unreadable R128 gain leaves an existing ReplayGain field as it was, but is itself
        // still removed.
        if (const std::optional<std::string> gain = ReplayGainOf(Tags.Value(pair.R128Key)))
            Tags.Set(pair.ReplayGainKey, *gain);
        Tags.Remove(pair.R128Key);
    }
}
