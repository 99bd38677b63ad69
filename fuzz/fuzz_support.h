// What the fuzz targets share: fuzzed bytes under a file name (an in-memory file) or in a memory stream, a
// source of PCM of a chosen shape, running an output to the end of its run, the start-up of the targets that
// reach the codec libraries, and the check that records a broken rule as a crash.
#pragma once

#include "codecs/bindings/codec_libraries.h"
#include "pipeline/audio_input.h"
#include "pipeline/audio_output.h"

#include <cstddef>
#include <cstdint>
#include <string>

// An anonymous file in memory, reached by a path like any file; Fill replaces its bytes.
class TFuzzFile {
public:
    TFuzzFile();
    ~TFuzzFile();
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    const std::string& Fill(const uint8_t* Data, size_t Size);
    const std::string& Path() const { return FPath; }

private:
    int FHandle = -1;
    std::string FPath;
};

// Stream holds exactly the fuzzed bytes and is positioned at their start.
void FillStream(TMemoryStream& Stream, const uint8_t* Data, size_t Size);

// Delivers Frames frames of a ramp in the given shape; Bits may be any value, as a damaged header gives it.
class TFuzzSource : public TAudioInput {
public:
    TFuzzSource(int32_t ABits, int32_t AChannels, int32_t ARate, int32_t AFrames);

    int32_t BitsPerSample() override { return Bits; }
    int32_t Channels() override { return ChannelCount; }
    int32_t SampleRate() override { return Rate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    void BeginReading() override;
    void EndReading() override { FBusy = false; }

private:
    int32_t Bits;
    int32_t ChannelCount;
    int32_t Rate;
    int64_t Bytes;
};

// Starts the output and serves the main thread until the run is over; a refused start ends it too.
void RunOutput(TAudioOutput& Output);

// Keeps every codec library mapped until the process exits, so that the leak checker's report at exit can
// name a library's own frames (and its suppressions match them) after the bindings have let it go.
void KeepCodecLibrariesLoaded();

// The fuzzer's start-up for a target that reaches the codec libraries: they are loaded as the program loads
// them at its start, and stay mapped to the end.
#define QPX_FUZZ_LOADS_CODEC_LIBRARIES()                                                                     \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                     \
        LoadCodecLibraries();                                                                                \
        KeepCodecLibrariesLoaded();                                                                          \
        return 0;                                                                                            \
    }

// A broken rule ends the process like a crash, so that the fuzzer keeps the input.
[[noreturn]] void FuzzFailure(const char* Rule, const char* File, int Line);
#define FUZZ_CHECK(Rule)                                                                                     \
    do {                                                                                                     \
        if (!(Rule))                                                                                         \
            FuzzFailure(#Rule, __FILE__, __LINE__);                                                          \
    } while (false)
