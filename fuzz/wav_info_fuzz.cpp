// A WAV file's LIST/INFO texts over a fuzzed file.
#include "fileinfo/wav_info_tag.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    size_t total = 0;
    for (const auto& [id, text] : ReadWavInfoTexts(file.Fill(Data, Size))) {
        FUZZ_CHECK(id.size() == 4);
        total += text.size();
    }
    FUZZ_CHECK(total <= Size);
    return 0;
}
