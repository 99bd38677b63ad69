// The file list's WAV header information over a fuzzed file.
#include "fileinfo/wav_file.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    TWAVfile info;
    FUZZ_CHECK(info.ReadFileInfo(file.Fill(Data, Size)));
    const double seconds = info.PlayTime();
    FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0);
    FUZZ_CHECK(info.IsValid() || seconds == 0);
    info.FormatName();
    info.ChannelLayoutName();
    return 0;
}
