// The Ogg Vorbis reader over fuzzed bytes in a memory stream: libvorbisfile through the reader's callbacks,
// the parameter operations and the decoding to the end, whole and over a sample range.
#include "codecs/vorbis_in.h"
#include "file_input_run.h"

QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return FuzzStreamedInput<TVorbisIn>(Data, Size);
}
