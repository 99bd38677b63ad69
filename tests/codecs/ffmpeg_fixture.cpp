/*
 * Makes encoded test files from raw samples and brings them back to samples for comparison. Make
 * writes a WAV file and hands it to an outside encoder; FFmpegDecode turns an encoded file into a
 * WAV file and reads its PCM. Both leave their intermediate files beside the result, and
 * SamplesNear then compares two such sample lists.
 */
#include "ffmpeg_fixture.h"

#include "flac_opus_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "support/encoder_programs.h"
#include "support/external_program.h"
#include "support/pcm_bytes.h"

#include <cstdlib>

namespace FFmpegTests {

void FFmpegTest::SetUp() {
    // A skip in SetUp keeps the test's body from running at all.
    if (FindProgram("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
}

std::string FFmpegTest::Make(const std::string& Name, const std::vector<std::string>& Arguments,
                             const std::vector<int16_t>& Samples, int32_t Channels, int32_t Rate) {
    const std::string source = Dir.Path(Name + ".source.wav");
    FlacOpusTests::WriteWav(source, PcmBytes(Samples), Channels, Rate, 16);
    std::string target = Dir.Path(Name);
    if (!EncodeWithProgram(source, Arguments, target)) {
        ADD_FAILURE() << "could not make " << Name;
        return {};
    }
    return target;
}

std::vector<int16_t> FFmpegTest::FFmpegDecode(const std::string& Path) {
    const std::string target = Path + ".decoded.wav";
    EXPECT_TRUE(FFmpegDecodeToWav(Path, target));
    return PcmSamples(FlacOpusTests::WavPcm(target));
}

::testing::AssertionResult SamplesNear(const std::vector<int16_t>& A, const std::vector<int16_t>& B,
                                       int32_t Tolerance) {
    // Lengths are compared first, so the loop can index B by A's size.
    if (A.size() != B.size())
        return ::testing::AssertionFailure() << A.size() << " samples against " << B.size();
    for (size_t i = 0; i < A.size(); ++i)
        if (std::abs(A[i] - B[i]) > Tolerance)
            return ::testing::AssertionFailure() << "sample " << i << ": " << A[i] << " against " << B[i];
    return ::testing::AssertionSuccess();
}

} // namespace FFmpegTests
