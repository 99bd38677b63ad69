// The WAV writer appending to fuzzed bytes in a memory stream: the existing-header walk, the format checks
// and the header update. Appending never changes a byte of the existing file but the three size fields it
// updates, PCM audio follows the existing bytes unchanged, and the result's header describes the data that
// is there.
#include "fuzz_support.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool InsideField(int64_t Offset, int64_t FieldStart) {
    return FieldStart >= 0 && Offset >= FieldStart && Offset < FieldStart + 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    FillStream(stream, Data, Size);
    // The source takes the shape the existing file declares, so the append gets past the format checks.
    const TWaveHeader existing = ReadWaveHeader(stream);
    TWavType existingType = existing.Rf64 ? wtUnsupported : WavTypeOf(existing);
    if (existingType != wtPCM && existingType != wtDVIADPCM)
        existingType = wtUnsupported;
    stream.SetPosition(0);
    const bool ima = existingType == wtDVIADPCM;
    TFuzzSource source(ima ? 16 : existing.BitsPerSample(), existing.Channels(),
                       static_cast<int32_t>(existing.SampleRate()), 3000);

    TWaveOut writer(nullptr);
    writer.SetFileMode(foAppend);
    writer.AssignOutputStream(&stream);
    writer.SetInput(&source);
    bool failed = false;
    writer.OnThreadException = [&](TComponent*, const std::exception&) { failed = true; };
    RunOutput(writer);
    writer.SetInput(nullptr);
    if (failed || Size == 0 || existingType == wtUnsupported)
        return 0;

    const uint8_t* result = stream.Memory();
    FUZZ_CHECK(stream.Size() >= static_cast<int64_t>(Size));
    for (size_t i = 0; i < Size; ++i)
        FUZZ_CHECK(result[i] == Data[i] || InsideField(static_cast<int64_t>(i), existing.RiffSizePos) ||
                   InsideField(static_cast<int64_t>(i), existing.DataSizePos) ||
                   (ima && InsideField(static_cast<int64_t>(i), existing.FactValuePos)));
    if (!ima)
        for (int64_t i = static_cast<int64_t>(Size); i < stream.Size(); ++i)
            FUZZ_CHECK(result[i] == static_cast<uint8_t>((i - static_cast<int64_t>(Size)) * 7));
    stream.SetPosition(0);
    const TWaveHeader appended = ReadWaveHeader(stream);
    FUZZ_CHECK(WavTypeOf(appended) == existingType);
    FUZZ_CHECK(appended.DataStart == existing.DataStart);
    FUZZ_CHECK(appended.DataSize == static_cast<uint32_t>(stream.Size() - appended.DataStart));
    return 0;
}
