// The tag window's seven texts as a view of a row's tag model.
#include "app/tag_values_view.h"

#include <gtest/gtest.h>

namespace {

TEST(TagValuesView, SevenTextsReadFromTheModel) {
    TTagModel tags;
    tags.Set("TITLE", std::vector<std::string>{"Song", "Alternative title"});
    tags.Set("ARTIST", std::vector<std::string>{"One", "Two"});
    tags.Set("DATE", "2021");
    tags.Set("TRACKNUMBER", "3");
    tags.Set("TRACKTOTAL", "12");
    tags.Set("COMMENT", "Comment");
    tags.Set("GENRE", "Jazz");
    // The order is title, artist, album, year, track, comment, genre. Only the first title is
    // shown, the artists are joined by "; ", the album that was never set reads as empty, and the
    // track total is left out.
    EXPECT_EQ(TagValuesOf(tags), (TTagValues{"Song", "One; Two", "", "2021", "3", "Comment", "Jazz"}));
}

TEST(TagValuesView, TextsReplaceOnlyTheFieldsTheyName) {
    TTagModel tags;
    tags.Set("TITLE", "Old");
    tags.Set("ARTIST", std::vector<std::string>{"One", "Two"});
    tags.Set("TRACKNUMBER", "3");
    tags.Set("TRACKTOTAL", "12");
    tags.Set("COMPOSER", "Composer");
    tags.Pictures.push_back({3, "image/png", "", {1, 2}});

    // The artists as shown stay two; the empty album and the ID3v1 track 0 change nothing.
    ApplyTagValues(tags, {"New", "One; Two", "", "1999", "0", "", ""});
    // Replaced fields keep their places; DATE was not in the model and is appended.
    EXPECT_EQ(tags.Fields(), (std::vector<TTagField>{{"TITLE", {"New"}},
                                                     {"ARTIST", {"One", "Two"}},
                                                     {"TRACKNUMBER", {"3"}},
                                                     {"TRACKTOTAL", {"12"}},
                                                     {"COMPOSER", {"Composer"}},
                                                     {"DATE", {"1999"}}}));
    EXPECT_EQ(tags.Pictures.size(), 1u);

    // "Solo" differs from the joined text "One; Two", so it replaces both artists. Track 5
    // replaces the 3 and leaves the total of 12 alone.
    ApplyTagValues(tags, {"", "Solo", "", "", "5", "", "Rock"});
    EXPECT_EQ(tags.Values("ARTIST"), std::vector<std::string>{"Solo"});
    EXPECT_EQ(tags.Value("TRACKNUMBER"), "5");
    EXPECT_EQ(tags.Value("TRACKTOTAL"), "12");
    EXPECT_EQ(tags.Value("GENRE"), "Rock");

    // Seven different texts, so that a swap of two fields on the way there or back would show.
    const TTagValues values{"T", "A", "Al", "Y", "7", "C", "G"};
    EXPECT_EQ(TagValuesOf(TagModelOf(values)), values);
    // Empty texts create no fields at all, rather than fields with empty values.
    EXPECT_TRUE(TagModelOf(TTagValues{}).IsEmpty());
}

} // namespace
