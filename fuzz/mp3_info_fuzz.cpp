// The MP3 stream-information and ID3v1 readers over a fuzzed file.
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/mp3_stream_info.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    const std::string& path = file.Fill(Data, Size);
    TMP3StreamInfo info;
    const bool found = info.ReadFileInfo(path);
    // PlayTime is checked before found is looked at, so it must be finite and not negative even
    // when no stream was found.
    FUZZ_CHECK(std::isfinite(info.PlayTime()) && info.PlayTime() >= 0);
    FUZZ_CHECK(found == info.IsValid());
    info.PlayLength();
    // Once a stream is found, a bit rate of 0 still passes, but a sample rate of 0 does not.
    FUZZ_CHECK(!found || (info.BitRate() >= 0 && info.SampleRate() > 0));

    TID3v1Tag tag;
    FUZZ_CHECK(tag.ReadFileInfo(path) == tag.HasTag());
    FUZZ_CHECK(tag.Comment().size() <= 60 && tag.SongName().size() <= 60);
    return 0;
}
