// The file list's Ogg Vorbis information over a fuzzed file.
#include "fileinfo/ogg_vorbis.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    TOggVorbis info;
    const bool found = info.ReadFileInfo(file.Fill(Data, Size));
    const double seconds = info.PlayTime();
    FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0);
    info.AverageKbps();
    // The check runs one way: a file may be found and still not be valid, but info must not call
    // itself valid when nothing was found.
    FUZZ_CHECK(found || !info.IsValid());
    FUZZ_CHECK(info.LeadingTagSize() >= 0 && info.LeadingTagSize() <= static_cast<int64_t>(Size));
    return 0;
}
