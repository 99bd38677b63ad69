/*
 * Runs the given encoder over a source into a file and reads that file back; the sample overload
 * only wraps its samples in a source first.
 */
#include "support/mp3_fixture.h"

#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

std::vector<uint8_t> EncodeMp3(TMP3Out& Encoder, TAudioInput& Source, const std::string& Path) {
    Encoder.SetFileName(Path);
    const TRunResult run = RunToEnd(Encoder, Source);
    // The encoder outlives the source, which in the other overload is a local, so it must not keep
    // the pointer.
    Encoder.SetInput(nullptr);
    EXPECT_TRUE(run.Done && run.Error.empty()) << Path << ": " << run.Error;
    return FileBytes(Path);
}

std::vector<uint8_t> EncodeMp3(TMP3Out& Encoder, const std::vector<int16_t>& Samples, int32_t Channels,
                               int32_t SampleRate, const std::string& Path) {
    TPcmSource source(nullptr, Samples, Channels, SampleRate);
    return EncodeMp3(Encoder, source, Path);
}
