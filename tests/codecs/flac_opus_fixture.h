// Shared pieces of the FLAC and Opus tests: decoding a source to its samples, WAV files for the peer tools
// and their PCM read back, a device that is always full, and the checks of runs that fail.
#pragma once

#include "pipeline/audio_input.h"
#include "pipeline/audio_output.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FlacOpusTests {

// Every sample of one run of Input (16-bit), asking Ask bytes per ReadData.
std::vector<int16_t> DecodeSamples(TAudioInput& Input, int32_t Ask = 65536);
// The message of the EAudioException that decoding Input (as DecodeSamples) ends with; empty when none.
std::string DecodeFailure(TAudioInput& Input);

// A canonical PCM WAV file of Samples (of Bits bits, little-endian, as given) written to Path.
void WriteWav(const std::string& Path, const std::vector<uint8_t>& Pcm, int32_t Channels, int32_t Rate,
              int32_t Bits);

// The PCM bytes of the data chunk of a WAV file, empty when it has none.
std::vector<uint8_t> WavPcm(const std::string& Path);

// Writing Path writes a device that is always full: a node of its own where the system lets this user make
// one, else a link to /dev/full.
void MakeFullDevice(const std::string& Path);

// A start an output must refuse: the shape of its source, its file in the scratch folder (null: none
// assigned) and the start of the message.
struct TRefusedStart {
    const char* Name;
    int32_t Bits, Channels, Rate;
    const char* FileName;
    std::string Message;
};

// A run of Output over a source of the case's shape must be refused with its message, release the source
// and leave no file behind.
void ExpectRefusedStart(TComponent& Owner, TScratchDir& Dir, TAudioFileOut& Output,
                        const TRefusedStart& Case);

} // namespace FlacOpusTests
