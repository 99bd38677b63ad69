// The length in a Musepack stream header over fuzzed bytes.
#include "fileinfo/musepack_header.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::optional<TMusepackLength> length = MusepackStreamLength(Data, Size);
    if (length) {
        FUZZ_CHECK(length->BeginningSilence >= 0);
        FUZZ_CHECK(length->SampleCount >= length->BeginningSilence);
    }
    return 0;
}
