// What the fuzz targets share: fuzzed bytes under a file name (an in-memory file), a source of PCM of a
// chosen shape, running an output to the end of its run, and the check that records a broken rule as a crash.
#pragma once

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

// A broken rule ends the process like a crash, so that the fuzzer keeps the input.
[[noreturn]] void FuzzFailure(const char* Rule, const char* File, int Line);
#define FUZZ_CHECK(Rule)                                                                                     \
    do {                                                                                                     \
        if (!(Rule))                                                                                         \
            FuzzFailure(#Rule, __FILE__, __LINE__);                                                          \
    } while (false)
