// The Ogg Vorbis reader over fuzzed bytes in a memory stream: libvorbisfile through the reader's callbacks,
// the parameter operations and the decoding to the end, whole and over a sample range.
#include "codecs/bindings/codec_libraries.h"
#include "codecs/vorbis_in.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>

namespace {

void ReadRun(TVorbisIn& Reader) {
    try {
        Reader.BeginReading();
    } catch (const Exception&) {
        FUZZ_CHECK(!Reader.Busy());
        return;
    }
    const int64_t size = Reader.Size();
    std::array<uint8_t, 3001> buffer{};
    int64_t total = 0;
    try {
        for (int32_t n; (n = Reader.ReadData(buffer.data(), buffer.size())) > 0;)
            total += n;
    } catch (const Exception&) {
        // Damaged data ends the run with an error.
    }
    FUZZ_CHECK(total <= std::max<int64_t>(size, 0));
    Reader.EndReading();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadCodecLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    stream.Write(Data, static_cast<int32_t>(Size));
    stream.SetPosition(0);
    TVorbisIn reader(nullptr);
    reader.AssignInputStream(&stream);
    const int32_t channels = reader.Channels();
    reader.SampleRate();
    reader.DurationSeconds();
    ReadRun(reader);
    if (channels > 0) {
        const int32_t frames = std::max(reader.Size(), 0) / 2 / channels;
        reader.SetStartSample(frames / 3);
        reader.SetEndSample(frames / 3 + std::max(frames / 3, 1));
        ReadRun(reader);
    }
    return 0;
}
