// Shared pieces of the Ogg Vorbis tests, which the FLAC and Opus tests use too: the codec libraries loaded
// for the suite, encoding into memory and a stop in the middle of a run, a library loaded under a name that
// does not exist, decoding with TVorbisIn, the pages and comments of a stream, and the comparison of two
// signals.
#pragma once

#include "codecs/audio_vorbis.h"
#include "platform/streams.h"
#include "support/output_run.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Apart from the other codec tests' helpers in the same program.
namespace VorbisTests {

class VorbisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    // Owns every component a test makes; destroyed after the test, last made first.
    TComponent Owner{nullptr};
};

// The stream Output writes from Input into memory; the run must end with OnDone.
std::vector<uint8_t> EncodeToMemory(TAudioFileOut& Output, TAudioInput& Input);

// Stops Output, writing into Stream, while its worker waits inside a read of an endless source: the run
// ends with one OnDone, the output is idle and the source is released.
void ExpectStopEndsTheRun(TComponent& Owner, TAudioFileOut& Output, TMemoryStream& Stream);

// Loads a binding module's library as if it were missing: Load under a name that does not exist, with
// FileName given back its real name afterwards.
void LoadAsMissing(std::string& FileName, void (*Load)());

// Every sample of one run of Reader, asking Ask bytes per ReadData.
std::vector<int16_t> DecodeAll(TVorbisIn& Reader, int32_t Ask = 65536);

std::unique_ptr<TMemoryStream> MemoryStreamOf(const std::vector<uint8_t>& Bytes);

struct TOggPage {
    uint8_t HeaderType;
    int64_t Granule;
    uint32_t Serial;
    uint32_t Sequence;
    size_t Offset;
    size_t Length;
};
enum : uint8_t { pfContinued = 1, pfFirst = 2, pfLast = 4 };

// The pages from From onwards; fails the test when the bytes are not a run of whole pages.
std::vector<TOggPage> OggPages(const std::vector<uint8_t>& Bytes, size_t From = 0);

// The comment lines and the identification of a stream, as libvorbisfile reads them.
struct TStreamInfo {
    int32_t Channels = 0;
    int32_t Rate = 0;
    long BitrateUpper = 0;
    long BitrateNominal = 0;
    long BitrateLower = 0;
    std::vector<std::string> Comments;
};
TStreamInfo StreamInfo(const std::vector<uint8_t>& Bytes);

// Normalised correlation of the common length of A and B: 1 for equal shapes.
double Correlation(const std::vector<int16_t>& A, const std::vector<int16_t>& B);

} // namespace VorbisTests
