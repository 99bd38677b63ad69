// The FFmpeg source over fuzzed bytes in a memory stream: every demuxer and decoder libavformat picks for
// them through the source's stream I/O, the parameter operations and the decoding to the end, whole and over
// a sample range.
#include "codecs/ffmpeg_in.h"
#include "file_input_run.h"

QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return FuzzStreamedInput<TFFmpegIn>(Data, Size);
}
