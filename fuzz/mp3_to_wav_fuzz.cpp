// The MP3 decoder over a fuzzed file, into a memory stream: libmad through the decoder's thread and
// callbacks, and the WAV header it completes, which must describe exactly the data that follows it.
#include "codecs/mp3_to_wav.h"
#include "fuzz_support.h"
#include "wav/riff_chunks.h"

#include <string>
#include <thread>

QPX_FUZZ_LOADS_CODEC_LIBRARIES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    TMemoryStream wav;
    bool done = false;
    bool success = false;
    std::string error;
    {
        TMP3ToWav decoder(nullptr);
        decoder.SetInputFile(file.Fill(Data, Size));
        decoder.AssignOutputStream(&wav);
        decoder.OnDone = [&](TComponent*, bool Success) {
            done = true;
            success = Success;
        };
        decoder.StartDecoding();
        while (decoder.IsDecoding())
            std::this_thread::yield();
        error = decoder.DecodeError();
    }
    // A decode that raised an error ends without OnDone; it must then say why.
    FUZZ_CHECK(done == error.empty());
    if (!done)
        return 0;
    if (!success) {
        FUZZ_CHECK(wav.Size() == 0);
        return 0;
    }
    FUZZ_CHECK(wav.Size() >= WavHeaderSize);
    wav.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(wav);
    FUZZ_CHECK(WavTypeOf(header) == wtPCM && header.DataStart == WavHeaderSize);
    FUZZ_CHECK(header.DataSize == static_cast<uint64_t>(wav.Size() - WavHeaderSize));
    FUZZ_CHECK(header.BitsPerSample() == 16 && (header.Channels() == 1 || header.Channels() == 2));
    FUZZ_CHECK(header.DataSize % (2 * header.Channels()) == 0);
    return 0;
}
