// Which names count as a conversion's temporary files: only those are ever removed on a signal, so an
// output or any other file beside it is never lost.
#include "cli/temporary_files.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TemporaryFiles, OnlyTheProgramsOwnNamesForAnOutputCount) {
    long pid = 0;
    const std::pair<std::string, bool> table[] = {
        {"/o/.a.ogg.123-0.part", true},
        {"/o/.a.ogg.123-45.part", true},
        {"/o/a.ogg", false},
        {"/o/.a.ogg.part", false},
        {"/o/.a.ogg.12x-0.part", false},
        {"/o/.a.ogg.123-.part", false},
        {"/o/.b.ogg.123-0.part", false},
        {"/p/.a.ogg.123-0.part", false},
        {"/o/.a.ogg.123-0.partial", false},
        {"/o/.a.ogg.123-4-987654.part", true},
        {"/o/.a.ogg.123-4-9x.part", false},
        {"/o/.a.ogg.1-2-3-4.part", false},
    };
    for (const auto& [path, temporary] : table)
        EXPECT_EQ(TemporaryFiles::IsTemporaryFor(path, "/o/a.ogg", pid), temporary) << path;
    ASSERT_TRUE(TemporaryFiles::IsTemporaryFor("/o/.a.ogg.123-0.part", "/o/a.ogg", pid));
    EXPECT_EQ(pid, 123);
    // A long name is kept to its first 200 bytes.
    const std::string longName(240, 'n');
    EXPECT_TRUE(TemporaryFiles::IsTemporaryFor("/o/." + longName.substr(0, 200) + ".9-9.part",
                                               "/o/" + longName, pid));
}

TEST(TemporaryFiles, RemovesWhatIsRememberedAndNothingElse) {
    TScratchDir scratch;
    const std::string output = scratch.Path("a.ogg");
    const std::string temporary = scratch.Write(".a.ogg.77-0.part", {1});
    const std::string other = scratch.Write("a.ogg", {2});
    TemporaryFiles::Remember(temporary, output);
    // The output itself never counts, whatever asks.
    TemporaryFiles::Remember(other, output);
    TemporaryFiles::RemoveRemembered();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_TRUE(std::filesystem::exists(other));
    TemporaryFiles::Forget(temporary);
    TemporaryFiles::Forget(other);
    scratch.Write(".a.ogg.77-0.part", {1});
    TemporaryFiles::RemoveRemembered();
    EXPECT_TRUE(std::filesystem::exists(temporary));
}

} // namespace
