// A test environment that loads the codec libraries once before a suite's first test, as the program does at
// start, and releases them after its last.
#pragma once

#include "codecs/bindings/codec_libraries.h"

#include <gtest/gtest.h>

class TCodecLibrariesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LoadCodecLibraries(); }
    void TearDown() override { UnloadCodecLibraries(); }
};
