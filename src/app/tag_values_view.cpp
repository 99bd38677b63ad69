/*
 * Converts between a tag model and its seven shown texts by walking TagValueKeys in both
 * directions, with ShownText deciding what a field looks like.
 */
#include "app/tag_values_view.h"

namespace {

constexpr const char* ArtistSeparator = "; ";

std::string ShownText(const TTagModel& Tags, const char* Key) {
    const std::vector<std::string>& values = Tags.Values(Key);
    if (std::string(Key) != "ARTIST")
        return values.empty() ? std::string() : values.front();
    return JoinedValues(values, ArtistSeparator);
}

} // namespace

TTagValues TagValuesOf(const TTagModel& Tags) {
    TTagValues values;
    for (const auto& [key, text] : TagValueKeys)
        values.*text = ShownText(Tags, key);
    return values;
}

void ApplyTagValues(TTagModel& Tags, const TTagValues& Values) {
    for (const auto& [key, text] : TagValueKeys) {
        const std::string& value = Values.*text;
        // Artists "A" and "B" show as "A; B"; that text coming back is skipped, while "A; C" is
        // set as one value.
        if (value.empty() || value == ShownText(Tags, key) || (text == &TTagValues::Track && value == "0"))
            continue;
        Tags.Set(key, value);
    }
}

TTagModel TagModelOf(const TTagValues& Values) {
    TTagModel tags;
    ApplyTagValues(tags, Values);
    return tags;
}
