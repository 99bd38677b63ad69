// Output names from tag patterns, and user-given names made safe as file names.
#include "app/output_name_pattern.h"

#include <gtest/gtest.h>

namespace {

// Each value exercises one rule: two artists joined by a comma, a slash inside a name, characters
// replaced by underscores, a one-digit track to pad, a disc written as number/total, and a full
// date to take the year from.
TTagModel Tags() {
    TTagModel tags;
    tags.Set("ARTIST", std::vector<std::string>{"AC/DC", "Guest"});
    tags.Set("ALBUM", "Back: In *Black*?");
    tags.Set("TITLE", "日本語 ★");
    tags.Set("TRACKNUMBER", "3");
    tags.Set("DISCNUMBER", "1/2");
    tags.Set("DATE", "1980-07-25");
    return tags;
}

TEST(OutputNamePattern, FieldsFoldersAndReplacedCharacters) {
    // A malformed width such as 2x is ignored, an unclosed brace stays as literal text, and a
    // pattern that yields nothing falls back to the row's name.
    const std::pair<const char*, const char*> cases[] = {
        {"{name}", "Row name"},
        {"{artist}/{album}/{tracknumber:02} - {title}", "AC-DC, Guest/Back_ In _Black__/03 - 日本語 ★"},
        {"{ARTIST} - {Title}", "AC-DC, Guest - 日本語 ★"},
        {"{year}/{disc}-{track:03}", "1980/1-003"},
        {"{date}", "1980-07-25"},
        // Missing fields: artist and album read "Unknown", others nothing, and an empty folder goes.
        {"{composer}/{genre}{title}", "日本語 ★"},
        {"{albumartist} x", "x"},
        {"{artist}/{tracknumber} - {title}", "AC-DC, Guest/3 - 日本語 ★"},
        {"{composer} - {lyrics}", "Row name"},
        {"{tracknumber:2x}", "3"},
        {"{title", "{title"},
        {"{}", "Row name"},
    };
    for (const auto& [pattern, name] : cases)
        EXPECT_EQ(OutputNameFromPattern(pattern, "Row name", Tags()), name) << pattern;
    // With no tags at all the folders read Unknown, but the file part still gets the row's name.
    EXPECT_EQ(OutputNameFromPattern("{artist}/{album}/{title}", "Row", TTagModel()), "Unknown/Unknown/Row");
    // The row's name is a file name already: kept as it is but for a slash.
    EXPECT_EQ(OutputNameFromPattern("{name}", "  it's \"x\" | y.", TTagModel()), "  it's \"x\" | y.");
    EXPECT_EQ(OutputNameFromPattern("{name}", "a/b", TTagModel()), "a-b");
    EXPECT_EQ(OutputNameFromPattern("{album}/{name}", "..", TTagModel()), "Unknown/_");
}

TEST(OutputNamePattern, NeverLeavesTheOutputFolder) {
    TTagModel tags;
    tags.Set("ARTIST", "..");
    tags.Set("ALBUM", "../../etc");
    tags.Set("TITLE", "/absolute");
    // Slashes inside a tag value become hyphens, so a value cannot add folders. Slashes in the
    // pattern do split it, and empty, "." and ".." parts are dropped rather than resolved: c/../d
    // keeps c.
    const std::pair<const char*, const char*> cases[] = {
        {"{artist}/{title}", "-absolute"},
        {"{album}", "..-..-etc"},
        {"/{title}", "-absolute"},
        {"../../{title}", "-absolute"},
        {"a/./b//c/../d", "a/b/c/d"},
        {"..", "Row"},
        {"{artist}", "Row"},
        {"  ./ . /", "Row"},
    };
    for (const auto& [pattern, name] : cases)
        EXPECT_EQ(OutputNameFromPattern(pattern, "Row", tags), name) << pattern;
}

TEST(OutputNamePattern, SafeFileNames) {
    // A name of dots alone becomes an underscore instead of being trimmed away, while an empty
    // name stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Song", "Song"},
        {"a/b\\c", "a-b-c"},
        {"..", "_"},
        {".", "_"},
        {"../x", "..-x"},
        {"What? <Live>|", "What_ _Live__"},
        {"trailing. . ", "trailing"},
        {std::string("tab\tnew\nline"), "tab_new_line"},
        {"", ""},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe) << name;
    // Cut to leave room for the extension, never inside a character.
    std::string longName;
    // Each é takes two bytes in UTF-8, so the name is 300 bytes long.
    for (int i = 0; i < 150; ++i)
        longName += "é";
    const std::string cut = SafeFileName(longName);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut, longName.substr(0, 200));
    // The one-byte x shifts every é: 1 + 99 * 2 = 199, and another é would end at 201, past the
    // limit of 200.
    const std::string odd = SafeFileName("x" + longName);
    EXPECT_EQ(odd.size(), 199u);
}

} // namespace
