// The tag model's keys and values, the track and disc totals, and the Opus R128 gains.
#include "fileinfo/opus_gain.h"
#include "fileinfo/tag_model.h"

#include <gtest/gtest.h>

namespace {

TEST(TagModel, KeysInAnyCaseOrderedAndMultiValued) {
    TTagModel tags;
    tags.Set("title", "Song");
    tags.Add("Artist", "One");
    tags.Add("ARTIST", "Two");
    // An empty value is not stored, so ARTIST keeps two values and gains no blank third one.
    tags.Add("artist", "");
    // A list of nothing but empty values creates no field at all.
    tags.Set("Comment", std::vector<std::string>{"", ""});
    // Setting a key again replaces its value in place, so TITLE stays ahead of ARTIST in the
    // comparison below.
    tags.Set("title", "Song 2");
    EXPECT_EQ(tags.Fields(), (std::vector<TTagField>{{"TITLE", {"Song 2"}}, {"ARTIST", {"One", "Two"}}}));
    EXPECT_EQ(tags.Value("Title"), "Song 2");
    EXPECT_TRUE(tags.Values("COMMENT").empty());
    EXPECT_EQ(tags.Value("ALBUM"), "");
    // Setting an empty value on an existing key removes the field.
    tags.Set("ARTIST", "");
    EXPECT_FALSE(tags.Has("artist"));
    tags.Remove("TITLE");
    EXPECT_TRUE(tags.IsEmpty());
}

TEST(TagModel, NumberTotalsSplitAndJoined) {
    struct TCase {
        std::vector<TTagField> Stored;
        std::vector<TTagField> Read;
    };
    // TOTALDISCS and TOTALTRACKS come out under DISCTOTAL and TRACKTOTAL. In the last case "/12"
    // has no number before the slash, so TRACKNUMBER disappears and just the total is left.
    const TCase cases[] = {
        {{{"TRACKNUMBER", {"3/12"}}}, {{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"12"}}}},
        // A total of its own wins over the one after the slash.
        {{{"TRACKNUMBER", {"3/12"}}, {"TRACKTOTAL", {"10"}}},
         {{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"10"}}}},
        {{{"DISCNUMBER", {"1/2"}}, {"TOTALDISCS", {"2"}}}, {{"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}}}},
        {{{"TRACKNUMBER", {"7"}}, {"TOTALTRACKS", {"9"}}}, {{"TRACKNUMBER", {"7"}}, {"TRACKTOTAL", {"9"}}}},
        {{{"TRACKNUMBER", {"/12"}}}, {{"TRACKTOTAL", {"12"}}}},
    };
    for (const TCase& c : cases) {
        TTagModel tags;
        for (const TTagField& field : c.Stored)
            tags.Set(field.Key, field.Values);
        SplitNumberTotals(tags);
        EXPECT_EQ(tags.Fields(), c.Read) << c.Stored.front().Values.front();
    }
    EXPECT_EQ(NumberWithTotal("3", "12"), "3/12");
    EXPECT_EQ(NumberWithTotal("3", ""), "3");
    // A total without a number gives nothing, not "/12".
    EXPECT_EQ(NumberWithTotal("", "12"), "");
}

TEST(OpusGain, ReplayGainIsR128PlusFiveDecibels) {
    // The R128 value is (gain - 5) * 256, rounded and held to 16 bits: -6.50 gives -11.5 * 256 =
    // -2944, -0.01 gives -1282.56 and so -1283, and -200 would give -52480 but stops at -32768.
    // Text that is no number gives no value.
    const std::pair<const char*, std::optional<std::string>> toR128[] = {
        {"-6.50 dB", "-2944"}, {"+2.00 dB", "-768"},   {"5", "0"},         {" -0.01 dB", "-1283"},
        {"-200 dB", "-32768"}, {"loud", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [gain, q] : toR128)
        EXPECT_EQ(R128GainOf(gain), q) << gain;
    // The way back is value / 256 + 5, so 256 gives 6.00 dB, written without a plus sign. A
    // fraction or trailing letters are refused.
    const std::pair<const char*, std::optional<std::string>> toReplayGain[] = {
        {"-2944", "-6.50 dB"}, {"0", "5.00 dB"},      {"256", "6.00 dB"},
        {"12x", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& [q, gain] : toReplayGain)
        EXPECT_EQ(ReplayGainOf(q), gain) << q;
}

TEST(OpusGain, OnlyTheGainsCrossAndComeBack) {
    TTagModel tags;
    tags.Set("TITLE", "Song");
    tags.Set("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
    tags.Set("REPLAYGAIN_TRACK_PEAK", "0.98");
    tags.Set("REPLAYGAIN_ALBUM_GAIN", "-7.25 dB");
    tags.Set("REPLAYGAIN_REFERENCE_LOUDNESS", "89.0 dB");
    // A stale value, to show that the one computed from the ReplayGain field replaces it.
    tags.Set("R128_TRACK_GAIN", "999");
    ReplayGainToR128(tags);
    EXPECT_EQ(tags.Fields(),
              (std::vector<TTagField>{
                  {"TITLE", {"Song"}}, {"R128_TRACK_GAIN", {"-2944"}}, {"R128_ALBUM_GAIN", {"-3136"}}}));
    R128ToReplayGain(tags);
    // The peaks and the reference loudness were dropped on the way to R128, so they cannot return.
    EXPECT_EQ(tags.Fields(), (std::vector<TTagField>{{"TITLE", {"Song"}},
                                                     {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
                                                     {"REPLAYGAIN_ALBUM_GAIN", {"-7.25 dB"}}}));
}

} // namespace
