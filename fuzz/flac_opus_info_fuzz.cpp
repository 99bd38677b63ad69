// The FLAC and Ogg Opus information readers and the comment fields over a fuzzed file.
#include "fileinfo/flac_file.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/vorbis_comment_tag.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Static, so that one in-memory file serves all inputs; Fill replaces the bytes and the path
    // stays the same.
    static TFuzzFile file;
    const std::string& path = file.Fill(Data, Size);
    TFLACfile flac;
    const bool isFlac = flac.ReadFileInfo(path);
    FUZZ_CHECK(std::isfinite(flac.PlayTime()) && flac.PlayTime() >= 0);
    FUZZ_CHECK(flac.AudioOffset() <= flac.FileLength());
    // Checked one way only: a refused file must not look valid, but an accepted one may still
    // report itself invalid.
    FUZZ_CHECK(isFlac || !flac.IsValid());
    // The result is dropped; the call only runs its arithmetic on fuzzed fields.
    flac.AverageKbps();

    TOggOpus opus;
    const bool isOpus = opus.ReadFileInfo(path);
    FUZZ_CHECK(std::isfinite(opus.PlayTime()) && opus.PlayTime() >= 0 && opus.SampleCount() >= 0);
    FUZZ_CHECK(isOpus || !opus.IsValid());
    FUZZ_CHECK(opus.OriginalSampleRate() > 0);
    opus.AverageKbps();

    TVorbisCommentTag tag;
    FUZZ_CHECK(tag.ReadFileInfo(path) == tag.HasTag());
    // Neither text may be longer than the file it was read from.
    FUZZ_CHECK(tag.Title().size() <= Size && tag.Comment().size() <= Size);
    return 0;
}
