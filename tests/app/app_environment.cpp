// The application suite's environment: the codec libraries are loaded once, before any window model is made,
// as the program does at start.
#include "codecs/bindings/codec_libraries.h"

#include <gtest/gtest.h>

namespace {

class TCodecLibrariesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LoadCodecLibraries(); }
    void TearDown() override { UnloadCodecLibraries(); }
};

[[maybe_unused]] const auto* const Registered =
    ::testing::AddGlobalTestEnvironment(new TCodecLibrariesEnvironment);

} // namespace
