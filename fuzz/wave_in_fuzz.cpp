// The WAV reader over fuzzed bytes in a memory stream: the header walk, the parameter operations and the
// delivery of PCM, ADPCM or MPEG layer 3 data to the end, for the whole data, a sample range inside it, one
// beyond it and a loop.
#include "fuzz_support.h"
#include "wav/wave_in.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

class TFuzzWaveIn : public TWaveIn {
public:
    using TWaveIn::TWaveIn;
    int32_t Frames() {
        std::lock_guard lock(FOpenLock);
        OpenSource();
        const int32_t frames = TotalSamples;
        CloseSource();
        return frames;
    }
};

// Reads one run with at most Calls reads; a refused run delivers nothing. Without Loop never more than Size
// is delivered (which MPEG layer 3 data, whose stated length only estimates it, raises as it goes).
void ReadRun(TWaveIn& Reader, int32_t Calls) {
    try {
        Reader.BeginReading();
    } catch (const Exception&) {
        FUZZ_CHECK(!Reader.Busy());
        return;
    }
    // An odd buffer size makes reads end inside the reader's refills.
    std::array<uint8_t, 5001> buffer{};
    int64_t total = 0;
    for (int32_t n; Calls-- > 0 && (n = Reader.ReadData(buffer.data(), buffer.size())) > 0;) {
        FUZZ_CHECK(n <= static_cast<int32_t>(buffer.size()));
        total += n;
    }
    if (!Reader.Loop())
        FUZZ_CHECK(total <= std::max<int64_t>(Reader.Size(), 0));
    Reader.EndReading();
    FUZZ_CHECK(!Reader.Busy());
}

} // namespace

// MPEG layer 3 data in WAV files is decoded with libmad.
QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    FillStream(stream, Data, Size);
    TFuzzWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    reader.Channels();
    reader.SampleRate();
    reader.BitsPerSample();
    reader.DurationSeconds();
    const int32_t frames = reader.Frames();
    // The data of a file in memory ends long before this many reads.
    constexpr int32_t unlimited = 1 << 30;
    ReadRun(reader, unlimited);

    reader.SetStartSample(frames / 3);
    reader.SetEndSample(frames / 3 + std::max(frames / 3, 1));
    ReadRun(reader, unlimited);
    reader.SetStartSample(frames < std::numeric_limits<int32_t>::max() - 5 ? frames + 5 : frames);
    reader.SetEndSample(-1);
    ReadRun(reader, unlimited);

    reader.SetStartSample(0);
    reader.SetLoop(true);
    ReadRun(reader, 40);
    return 0;
}
