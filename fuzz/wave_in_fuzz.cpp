// The WAV reader over fuzzed bytes in a memory stream: the header walk, the parameter operations and the PCM
// or ADPCM delivery to the end, for the whole data, a sample range inside it, one beyond it and a loop.
#include "fuzz_support.h"
#include "wav/wave_in.h"

#include <algorithm>
#include <array>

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

// Reads at most Limit bytes of one run; a refused run delivers nothing. Never more than Size is delivered.
void ReadRun(TWaveIn& Reader, int64_t Limit) {
    try {
        Reader.BeginReading();
    } catch (const Exception&) {
        FUZZ_CHECK(!Reader.Busy());
        return;
    }
    const int64_t size = Reader.Size();
    // An odd buffer size makes reads end inside the reader's refills.
    std::array<uint8_t, 5001> buffer{};
    int64_t total = 0;
    for (int32_t n; total < Limit && (n = Reader.ReadData(buffer.data(), buffer.size())) > 0;) {
        FUZZ_CHECK(n <= static_cast<int32_t>(buffer.size()));
        total += n;
    }
    if (!Reader.Loop())
        FUZZ_CHECK(total <= std::max<int64_t>(size, 0));
    Reader.EndReading();
    FUZZ_CHECK(!Reader.Busy());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    stream.Write(Data, static_cast<int32_t>(Size));
    stream.SetPosition(0);
    TFuzzWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    reader.Channels();
    reader.SampleRate();
    reader.BitsPerSample();
    reader.DurationSeconds();
    const int32_t frames = reader.Frames();
    constexpr int64_t unlimited = int64_t{1} << 40;
    ReadRun(reader, unlimited);

    reader.SetStartSample(frames / 3);
    reader.SetEndSample(frames / 3 + std::max(frames / 3, 1));
    ReadRun(reader, unlimited);
    reader.SetStartSample(frames + 5);
    reader.SetEndSample(-1);
    ReadRun(reader, unlimited);

    reader.SetStartSample(0);
    reader.SetLoop(true);
    ReadRun(reader, 3 * static_cast<int64_t>(Size) + 100000);
    return 0;
}
