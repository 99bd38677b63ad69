// Recordings of hours: sparse files stand in for gigabytes of audio, and only their ends are read.
#include "fileinfo/wave_header.h"
#include "support/scratch_files.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

namespace {

// A WAV file of Format whose data of DataBytes bytes is a hole but for Tail at its very end.
std::string SparseWav(const TScratchDir& Dir, const TWaveFormatFields& Format, int64_t DataBytes,
                      int64_t Frames, const std::vector<uint8_t>& Tail) {
    const std::string path = Dir.Path("long.wav");
    TFileStream file(path, fmCreate);
    TWaveHeaderWriter writer(Format);
    writer.Write(file, DataBytes, Frames);
    file.SetSize(writer.DataStart() + DataBytes);
    file.SetPosition(writer.DataStart() + DataBytes - static_cast<int64_t>(Tail.size()));
    file.WriteBuffer(Tail.data(), static_cast<int32_t>(Tail.size()));
    writer.Patch(file, DataBytes, Frames);
    return path;
}

TEST(LongRecordings, ThreeGigabytesOfPcmAreReadToTheirEnd) {
    TScratchDir dir;
    constexpr int64_t data = 3'000'000'000; // 4 h 43 min of CD audio
    const std::vector<uint8_t> tail = PatternBytes(4000, 7);
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(SparseWav(dir, TWaveFormatFields::Pcm(2, 44100, 16), data, 0, tail));
    EXPECT_EQ(reader.Channels(), 2);
    EXPECT_EQ(reader.Size(), data);
    EXPECT_EQ(reader.TotalSamples, data / 4);
    reader.SetStartSample(static_cast<int32_t>(data / 4 - 1000));
    EXPECT_EQ(ReadAll(reader), tail);
}

TEST(LongRecordings, ImaAdpcmPastTwoGigabytesOfPcmIsReadToItsEnd) {
    TScratchDir dir;
    // Mono blocks of 2048 bytes, 4089 frames each: past 2^31 bytes of 16-bit PCM.
    constexpr int64_t blocks = 270'000;
    constexpr int64_t perBlock = 4089;
    std::vector<uint8_t> last(2048, 0);
    last[0] = 0xD2; // the last block starts at 1234
    last[1] = 0x04;
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(SparseWav(dir, TWaveFormatFields::ImaAdpcm(1, 44100, 2048, perBlock), blocks * 2048,
                                 blocks * perBlock, last));
    EXPECT_EQ(reader.Channels(), 1);
    EXPECT_EQ(reader.WavType(), wtDVIADPCM);
    EXPECT_GT(reader.Size(), int64_t{1} << 31);
    EXPECT_EQ(reader.Size(), blocks * perBlock * 2);
    EXPECT_EQ(reader.FactSamples, blocks * perBlock);
    reader.SetStartSample(static_cast<int32_t>((blocks - 1) * perBlock));
    const std::vector<uint8_t> pcm = ReadAll(reader);
    ASSERT_EQ(pcm.size(), static_cast<size_t>(perBlock * 2));
    EXPECT_EQ(GetSample16(pcm.data()), 1234);
}

} // namespace
