// Helpers of the MP3 encoder and decoder tests: a fixture with the codec libraries loaded, runs of an
// output and of the decoder, and readers of the produced WAV data and MP3 frames.
#pragma once

#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "support/mp3_fixture.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Apart from the other codec tests' helpers in the same program.
namespace MP3Tests {

class MP3CodecTest : public ::testing::Test {
protected:
    void SetUp() override;

    TScratchDir Dir;
};

// A 44-byte WAV header and the 16-bit samples after it.
struct TWavData {
    bool Valid = false; // "RIFF", "WAVE", "fmt " and "data" where the header has them
    uint32_t RiffSize = 0;
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint32_t DataSize = 0;
    std::vector<int16_t> Samples; // every byte after the header
    int32_t Frames() const { return Channels == 0 ? 0 : static_cast<int32_t>(Samples.size() / Channels); }
};
TWavData ParseWav(const std::vector<uint8_t>& Bytes);

struct TMp3Frame {
    size_t Offset = 0;
    size_t Length = 0;
    int32_t Bitrate = 0; // kbit/s
    int32_t SampleRate = 0;
    int32_t ModeBits = 0;
    bool Crc = false;
    bool Copyright = false;
    bool Original = false;
};
// The MPEG layer III frames from Offset on, as long as one follows another; stops before an ID3v1 tag.
std::vector<TMp3Frame> Mp3Frames(const std::vector<uint8_t>& Bytes, size_t Offset = 0);

// The Xing/Info header of a frame.
struct TXingHeader {
    bool Found = false;
    std::string Id; // "Xing" or "Info"
    uint32_t Flags = 0;
    uint32_t Frames = 0;
    uint32_t Bytes = 0;
};
TXingHeader XingHeader(const std::vector<uint8_t>& Bytes, const TMp3Frame& Frame);

struct TDecodeResult {
    bool DoneCalled = false;
    bool Success = false;
    int64_t DamagedFrames = 0;
    std::vector<uint8_t> Bytes;
};
// Decodes the file into a memory stream with its own decoder.
TDecodeResult DecodeToMemory(const std::string& Path);

// A sine of Frequency on the left (or only) channel and of 2.5 times it on the right, interleaved.
std::vector<int16_t> TwoToneFrames(int32_t Frames, int32_t Channels, int32_t SampleRate, double Frequency);

// The highest normalised correlation between a channel of Wav and a channel of Reference (interleaved,
// ReferenceChannels wide), over lags 0 to MaxLag of the decoded data: codec delay and the leading
// Info frame shift the decoded signal.
double BestCorrelation(const std::vector<int16_t>& Reference, int32_t ReferenceChannels,
                       int32_t ReferenceChannel, const TWavData& Wav, int32_t WavChannel,
                       int32_t MaxLag = 2600);

} // namespace MP3Tests
