// MP3 fixtures, made the one way the tests make them: the program's own MP3 encoder, set up by the caller,
// runs over a source into a file.
#pragma once

#include "codecs/mp3_out.h"
#include "pipeline/audio_input.h"

#include <cstdint>
#include <string>
#include <vector>

// Encodes Source into the file Path with Encoder (whose options are set); the run must end with OnDone and
// no error.
// Returns the file's bytes.
std::vector<uint8_t> EncodeMp3(TMP3Out& Encoder, TAudioInput& Source, const std::string& Path);
// The same for interleaved 16-bit samples.
std::vector<uint8_t> EncodeMp3(TMP3Out& Encoder, const std::vector<int16_t>& Samples, int32_t Channels,
                               int32_t SampleRate, const std::string& Path);
