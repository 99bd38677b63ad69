// The codec libraries as the missing-library tests handle them: renamed to a file no system has, loaded
// or not, and given their real names back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TLibraryModule {
    const char* Name;
    std::string* FileName;
    const char* RealName;
    void (*Load)();
    const bool* Loaded;
    void* const* Handle;
};

inline constexpr const char* MissingLibraryName = "libqpx-no-such-library.so.0";

// libavformat, libavcodec and libavutil, in the order FFmpeg's check loads them.
const std::vector<TLibraryModule>& FFmpegModules();
// libFLAC, libopus, libopusfile and libopusenc.
const std::vector<TLibraryModule>& FlacOpusModules();

// Every module's real file name back; nothing is loaded or released.
void RestoreRealNames(const std::vector<TLibraryModule>& Modules);

// The message a library check raises, empty when it passes.
std::string CheckMessage(void (*Check)());

// A test that renames some of Modules: it begins with the codec libraries loaded, or with none loaded when
// StartUnloaded, and Restore (also run at its end) gives the real names back and that state again.
class TLibraryModulesTest : public ::testing::Test {
protected:
    TLibraryModulesTest(const std::vector<TLibraryModule>& Modules, bool StartUnloaded)
        : Modules(Modules), FStartUnloaded(StartUnloaded) {}
    void SetUp() override { Settle(); }
    void TearDown() override { Restore(); }
    void Restore();

    const std::vector<TLibraryModule>& Modules;

private:
    void Settle();

    bool FStartUnloaded;
};
