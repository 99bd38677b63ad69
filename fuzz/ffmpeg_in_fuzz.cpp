// The FFmpeg source over fuzzed bytes in a memory stream: every demuxer and decoder libavformat picks for
// them through the source's stream I/O, the parameter operations and the decoding to the end, whole and over
// a sample range.
#include "codecs/bindings/avutil_library.h"
#include "codecs/ffmpeg_in.h"
#include "codecs/ffmpeg_stream_io.h"
#include "file_input_run.h"

QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The inputs are a few kilobytes; FFmpeg's cap for hours-long files would pass allocations far beyond
    // them, which the fuzzer counts as failures.
    static const bool capped = [] {
        CheckFFmpeg();
        LibAVUtil::av_max_alloc(size_t{32} << 20);
        return true;
    }();
    (void)capped;
    return FuzzStreamedInput<TFFmpegIn>(Data, Size);
}
