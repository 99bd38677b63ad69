/*
 * Checks that libebur128 is loaded at its first use, also when several threads ask at once, and
 * that a missing library binds nothing. Ebur128LibraryAvailable answers with a bool where
 * CheckEbur128Library throws. Both tests unload first, since the binding's state is shared by the
 * whole process.
 */
#include "codecs/bindings/ebur128_library.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test leaves the library unloaded under its real name, so the next first use loads it again.
class Ebur128Binding : public ::testing::Test {
protected:
    void TearDown() override {
        Ebur128::UnloadLibrary();
        Ebur128::LibraryFileName = "libebur128.so.1";
    }
};

TEST_F(Ebur128Binding, MissingLibraryIsNamedAndBindsNothing) {
    // A library still loaded from earlier would hide that the new name cannot be found.
    Ebur128::UnloadLibrary();
    Ebur128::LibraryFileName = "libqpx-no-such-library.so.1";
    EXPECT_FALSE(Ebur128LibraryAvailable());
    std::string message;
    try {
        CheckEbur128Library();
    } catch (const EAudioException& E) {
        message = E.Message();
    }
    // The message gives the real library name, not the one that was tried.
    EXPECT_EQ(message, "libebur128.so.1 library could not be loaded.");
    EXPECT_EQ(Ebur128::LibraryHandle, nullptr);
    EXPECT_EQ(Ebur128::ebur128_init, nullptr);
    EXPECT_EQ(Ebur128::ebur128_loudness_global_multiple, nullptr);
}

// The workers of several outputs may begin measuring at once: each sees the library loaded, once.
TEST_F(Ebur128Binding, FirstUseFromManyThreadsLoadsOnceAndBindsEveryName) {
    Ebur128::UnloadLibrary();
    ASSERT_EQ(Ebur128::LibraryHandle, nullptr);
    std::atomic<int> available{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&available] { available += Ebur128LibraryAvailable() ? 1 : 0; });
    for (std::thread& thread : threads)
        thread.join();
    // Each of the eight threads adds 1 only if it saw the library loaded.
    EXPECT_EQ(available, 8);
    EXPECT_NE(Ebur128::LibraryHandle, nullptr);
    EXPECT_NO_THROW(CheckEbur128Library());
    int listed = 0;
    int bound = 0;
#define QPX_COUNT_FUNCTION(Name, Use)                                                                        \
    ++listed;                                                                                                \
    bound += Ebur128::Name != nullptr ? 1 : 0;
    // Counting through the list itself means that names added later are covered too.
    QPX_EBUR128_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_COUNT_FUNCTION
    EXPECT_EQ(bound, listed);

    ebur128_state* state = Ebur128::ebur128_init(2, 48000, EBUR128_MODE_I);
    ASSERT_NE(state, nullptr);
    double lufs = 0;
    EXPECT_EQ(Ebur128::ebur128_loudness_global(state, &lufs), EBUR128_SUCCESS);
    // No samples were added, so the measurement succeeds with minus infinity.
    EXPECT_EQ(lufs, -HUGE_VAL);
    Ebur128::ebur128_destroy(&state);
    // The destroy call takes the address of the pointer and sets it to null.
    EXPECT_EQ(state, nullptr);
}

} // namespace
