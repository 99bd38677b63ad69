/*
 * Carries samples between the codecs under test and plain byte lists, and sets up runs that must
 * fail. DecodeSamples drives one whole reading of an input, and DecodeFailure runs the same path
 * for its exception's message. WriteWav and WavPcm are the two directions of the WAV exchange with
 * other programs.
 */
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "support/pcm_bytes.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace FlacOpusTests {

std::vector<int16_t> DecodeSamples(TAudioInput& Input, int32_t Ask) {
    std::vector<uint8_t> buffer(static_cast<size_t>(Ask));
    std::vector<uint8_t> bytes;
    Input.BeginReading();
    // The input may deliver less than was asked, so only the n bytes received are appended; zero
    // or a negative count ends the loop.
    for (int32_t n; (n = Input.ReadData(buffer.data(), Ask)) > 0;)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    Input.EndReading();
    EXPECT_EQ(bytes.size() % 2, 0u);
    return PcmSamples(bytes);
}

std::string DecodeFailure(TAudioInput& Input) {
    try {
        DecodeSamples(Input);
    } catch (const EAudioException& E) {
        // Other exception types pass through to the test.
        return E.Message();
    }
    return {};
}

void WriteWav(const std::string& Path, const std::vector<uint8_t>& Pcm, int32_t Channels, int32_t Rate,
              int32_t Bits) {
    const std::vector<uint8_t> image =
        TWavImage()
            .Format(PcmFormat(static_cast<uint16_t>(Channels), static_cast<uint32_t>(Rate),
                              static_cast<uint16_t>(Bits)))
            .Data(Pcm)
            .Bytes();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // another program opens it.
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

std::vector<uint8_t> WavPcm(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Chunks start after the 12 bytes of the RIFF header, each with a 4-byte name and a 4-byte
    // little-endian size.
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        // The top byte is widened to unsigned before its shift, as 0x80 or more shifted by 24
        // would not fit an int.
        const uint32_t size = bytes[offset + 4] | bytes[offset + 5] << 8 | bytes[offset + 6] << 16 |
                              static_cast<uint32_t>(bytes[offset + 7]) << 24;
        const size_t body = offset + 8;
        if (std::memcmp(&bytes[offset], "data", 4) == 0)
            return {bytes.begin() + static_cast<std::ptrdiff_t>(body),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), body + size))};
        // Chunks are padded to even length: one of 5 bytes at offset 12 has its body at 20, and
        // the next starts at 26.
        offset = body + size + (size & 1);
    }
    return {};
}

void MakeFullDevice(const std::string& Path) {
    if (::mknod(Path.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
        std::filesystem::create_symlink("/dev/full", Path);
}

void ExpectRefusedStart(TComponent& Owner, TScratchDir& Dir, TAudioFileOut& Output,
                        const TRefusedStart& Case) {
    SCOPED_TRACE(Case.Name);
    auto* source = new TPatternSource(&Owner, 40000, 4096);
    source->Bits = Case.Bits;
    source->ChannelCount = Case.Channels;
    source->Rate = Case.Rate;
    if (Case.FileName != nullptr)
        Output.SetFileName(Dir.Path(Case.FileName));
    const TRunResult run = RunToEnd(Output, *source);
    EXPECT_FALSE(run.Done);
    EXPECT_EQ(run.Error.substr(0, Case.Message.size()), Case.Message);
    EXPECT_EQ(source->Begins.load(), source->Ends.load());
    // A refused start must not even leave an empty file.
    if (Case.FileName != nullptr) {
        EXPECT_FALSE(std::filesystem::exists(Dir.Path(Case.FileName)));
    }
}

} // namespace FlacOpusTests
