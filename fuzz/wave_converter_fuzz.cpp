// The MPEG-layer-3-in-WAV set-up over fuzzed bytes: the converter's own chunk walk (LoadRiffStream), the PCM
// suggestion and conversion through libmad, and the PCM WAV image it writes. What it loads never exceeds
// what the stream holds, and the image describes exactly the PCM it carries.
#include "fuzz_support.h"
#include "wav/riff_chunks.h"
#include "wav/wave_converter.h"

QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    FillStream(stream, Data, Size);
    TWaveConverter converter;
    converter.LoadRiffStream(stream);
    FUZZ_CHECK(converter.Size() <= static_cast<int64_t>(Size));
    PutLE16(converter.PcmFormat.data(), WAVE_FORMAT_PCM);
    if (acmFormatSuggest(converter.SourceFormat.data(), converter.PcmFormat.data(),
                         TWaveConverter::FormatRecordSize,
                         ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR ||
        converter.ConvertToPcm() != MMSYSERR_NOERROR)
        return 0;
    TMemoryStream image;
    converter.SaveRiffStream(image);
    image.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(image);
    FUZZ_CHECK(WavTypeOf(header) == wtPCM && header.DataStart == 44);
    FUZZ_CHECK(header.DataSize == static_cast<uint64_t>(image.Size() - 44));
    FUZZ_CHECK(header.BitsPerSample() == 16 && (header.Channels() == 1 || header.Channels() == 2));
    FUZZ_CHECK(header.DataSize % (2 * header.Channels()) == 0);
    return 0;
}
