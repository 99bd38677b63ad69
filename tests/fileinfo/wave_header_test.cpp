// The WAV header writer: the headers it writes read back by the chunk walk field by field, the sizes it
// patches, and RF64 for data beyond 4 GiB (sparse files stand in for the gigabytes).
#include "fileinfo/wav_file.h"
#include "fileinfo/wave_header.h"

#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct THeaderCase {
    const char* Name;
    TWaveFormatFields Format;
    int64_t Announced;
    int64_t Frames;
    int64_t HeaderSize;
    uint16_t FormatTag;
    uint32_t ChannelMask;
};

TEST(WaveHeaderWriter, WritesHeadersTheWalkReadsBackFieldByField) {
    const THeaderCase cases[] = {
        {"PCM stereo", TWaveFormatFields::Pcm(2, 44100, 16), 176400, 0, 44, WAVE_FORMAT_PCM, 0},
        {"PCM mono 8-bit of unknown size", TWaveFormatFields::Pcm(1, 8000, 8), -1, 0, 44, WAVE_FORMAT_PCM, 0},
        {"5.1 as extensible", TWaveFormatFields::Pcm(6, 48000, 16, 0x3F), 5760, 0, 68, WAVE_FORMAT_EXTENSIBLE,
         0x3F},
        {"7.1 with its own mask", TWaveFormatFields::Pcm(8, 48000, 16, 0x6FF), 768, 0, 68,
         WAVE_FORMAT_EXTENSIBLE, 0x6FF},
        {"IMA mono", TWaveFormatFields::ImaAdpcm(1, 44100, 512, 1017), 22528, 44100, 60,
         WAVE_FORMAT_DVI_ADPCM, 0},
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        TWaveHeaderWriter writer(c.Format);
        writer.Write(stream, c.Announced, c.Frames);
        EXPECT_EQ(stream.Size(), c.HeaderSize);
        EXPECT_EQ(writer.HeaderSize(), c.HeaderSize);
        stream.SetPosition(0);
        const TWaveHeader header = ReadWaveHeader(stream);
        ASSERT_TRUE(header.DataFound);
        EXPECT_FALSE(header.Rf64);
        EXPECT_EQ(header.FormatTag(), c.FormatTag);
        EXPECT_EQ(header.CodingTag(), c.FormatTag == WAVE_FORMAT_EXTENSIBLE ? WAVE_FORMAT_PCM : c.FormatTag);
        EXPECT_EQ(header.Channels(), c.Format.Channels);
        EXPECT_EQ(header.SampleRate(), c.Format.SampleRate);
        EXPECT_EQ(header.ByteRate(), c.Format.ByteRate);
        EXPECT_EQ(header.BlockAlign(), c.Format.BlockAlign);
        EXPECT_EQ(header.BitsPerSample(), c.Format.BitsPerSample);
        EXPECT_EQ(header.DataStart, c.HeaderSize);
        // An unknown size reads all bits set, and the RIFF size 8 below the header's length plus that.
        EXPECT_EQ(header.DataSize, static_cast<uint32_t>(c.Announced));
        EXPECT_EQ(header.RiffSize, static_cast<uint32_t>(c.HeaderSize - 8 + c.Announced));
        if (c.FormatTag == WAVE_FORMAT_EXTENSIBLE) {
            EXPECT_TRUE(header.Extensible());
            EXPECT_EQ(header.ValidBitsPerSample(), c.Format.BitsPerSample);
            EXPECT_EQ(header.ChannelMask(), c.ChannelMask);
        }
        if (c.FormatTag == WAVE_FORMAT_DVI_ADPCM) {
            EXPECT_EQ(header.SamplesPerBlock(), 1017);
            EXPECT_EQ(header.StatedFrames(), static_cast<uint64_t>(c.Frames));
        }
    }
}

TEST(WaveHeaderWriter, PatchSetsTheSizesOfWhatWasWritten) {
    TMemoryStream stream;
    TWaveHeaderWriter writer(TWaveFormatFields::ImaAdpcm(2, 22050, 256, 249));
    writer.Write(stream, -1, 0);
    const std::vector<uint8_t> blocks(3 * 256, 0x11);
    stream.WriteBuffer(blocks.data(), static_cast<int32_t>(blocks.size()));
    writer.Patch(stream, 3 * 256, 700);
    EXPECT_EQ(stream.Position(), 60 + 3 * 256);
    stream.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(stream);
    EXPECT_EQ(header.DataSize, 3u * 256);
    EXPECT_EQ(header.DataBytes, 3 * 256);
    EXPECT_EQ(header.StatedFrames(), 700u);
    EXPECT_EQ(header.RiffSize, 52u + 3 * 256);
}

// A file of Data bytes of data after a header written for Announced bytes, the data sparse but for a marked
// last frame; patched with its real size.
std::string SparseWav(const TScratchDir& Dir, const std::string& Name, int64_t Announced, int64_t Data) {
    std::string path = Dir.Path(Name);
    TFileStream file(path, fmCreate);
    TWaveHeaderWriter writer(TWaveFormatFields::Pcm(2, 44100, 16));
    writer.Write(file, Announced, 0);
    file.SetSize(writer.DataStart() + Data);
    file.SetPosition(writer.DataStart() + Data - 4);
    const uint8_t last[4] = {1, 2, 3, 4};
    file.WriteBuffer(last, 4);
    writer.Patch(file, Data, Data / 4);
    return path;
}

TEST(WaveHeaderWriter, DataBeyondFourGibibytesMakesTheFileRf64) {
    TScratchDir dir;
    constexpr int64_t data = int64_t{5} << 30; // 5 GiB of 16-bit stereo
    const std::string path = SparseWav(dir, "long.wav", data, data);
    TFileStream file(path, fmOpenRead);
    const TWaveHeader header = ReadWaveHeader(file);
    ASSERT_TRUE(header.DataFound);
    EXPECT_TRUE(header.Rf64);
    EXPECT_EQ(header.DataStart, 80); // the "JUNK" chunk kept for "ds64" at the start
    EXPECT_EQ(header.DataSize, static_cast<uint64_t>(data));
    EXPECT_EQ(header.DataBytes, data);
    EXPECT_EQ(header.StatedFrames(), static_cast<uint64_t>(data / 4));
    EXPECT_EQ(header.DeclaredFileSize(), static_cast<uint64_t>(80 + data));
    TWAVfile info;
    ASSERT_TRUE(info.ReadFileInfo(path));
    EXPECT_EQ(info.FrameCount(), static_cast<uint64_t>(data / 4));
    EXPECT_DOUBLE_EQ(info.PlayTime(), static_cast<double>(data / 4) / 44100);
}

TEST(WaveHeaderWriter, AFileBelowFourGibibytesKeepsItsRiffHeader) {
    TScratchDir dir;
    constexpr int64_t data = int64_t{3} << 30;
    const std::string path = SparseWav(dir, "three.wav", 176400, data);
    TFileStream file(path, fmOpenRead);
    const TWaveHeader header = ReadWaveHeader(file);
    EXPECT_FALSE(header.Rf64);
    EXPECT_EQ(header.DataStart, 44);
    EXPECT_EQ(header.DataSize, static_cast<uint64_t>(data));
    EXPECT_EQ(header.RiffSize, static_cast<uint32_t>(36 + data));
}

// A file whose header kept no room (its sizes looked small) gets it when it ends beyond 32 bits: here an
// IMA frame count past 2^32, so the moved data stays small.
TEST(WaveHeaderWriter, RoomForDs64IsMadeByMovingTheDataWhenNoneWasKept) {
    TMemoryStream stream;
    TWaveHeaderWriter writer(TWaveFormatFields::ImaAdpcm(1, 8000, 256, 505));
    writer.Write(stream, 1000, 2000);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    stream.WriteBuffer(data.data(), 1000);
    const int64_t frames = int64_t{5} << 30;
    writer.Patch(stream, 1000, frames);
    EXPECT_EQ(stream.Size(), 60 + 36 + 1000);
    EXPECT_EQ(stream.Position(), stream.Size());
    stream.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(stream);
    ASSERT_TRUE(header.DataFound);
    EXPECT_TRUE(header.Rf64);
    EXPECT_EQ(header.FormatTag(), WAVE_FORMAT_DVI_ADPCM);
    EXPECT_EQ(header.SamplesPerBlock(), 505);
    EXPECT_EQ(header.DataStart, 96);
    EXPECT_EQ(header.DataBytes, 1000);
    EXPECT_EQ(header.FactValue, UINT32_MAX);
    EXPECT_EQ(header.StatedFrames(), static_cast<uint64_t>(frames));
    EXPECT_EQ(std::vector<uint8_t>(stream.Memory() + 96, stream.Memory() + 1096), data);
}

} // namespace
