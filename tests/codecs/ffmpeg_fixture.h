// Shared pieces of the tests of FFmpeg's source and the M4A writer: files of every kind made by other
// programs from our own WAV files, and ffmpeg's own decoding of a file to 16-bit PCM.
#pragma once

#include "platform/component.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace FFmpegTests {

// Skips the test when the ffmpeg program is missing.
class FFmpegTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes Samples as a WAV file, has the encoder program for Name's extension (ffmpeg, mpcenc or JMAC)
    // make it with Arguments into Name and returns its path; fails the test (and returns "") when it cannot.
    std::string Make(const std::string& Name, const std::vector<std::string>& Arguments,
                     const std::vector<int16_t>& Samples, int32_t Channels, int32_t Rate);
    // ffmpeg's decoding of Path into 16-bit interleaved samples.
    std::vector<int16_t> FFmpegDecode(const std::string& Path);

    TComponent Owner{nullptr};
    TScratchDir Dir;
};

// Whether every sample of A is within Tolerance of B's and both are as long.
::testing::AssertionResult SamplesNear(const std::vector<int16_t>& A, const std::vector<int16_t>& B,
                                       int32_t Tolerance);

} // namespace FFmpegTests
