// Recordings of hours: sparse files stand in for gigabytes of audio, and only their ends are read.
#include "fileinfo/wave_header.h"
#include "support/scratch_files.h"
#include "wave_probe.h"

#include "support/pipeline_doubles.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A WAV file of Format whose data of DataBytes bytes is a hole but for Tail at its very end.
std::string SparseWav(const TScratchDir& Dir, const TWaveFormatFields& Format, int64_t DataBytes,
                      int64_t Frames, const std::vector<uint8_t>& Tail) {
    std::string path = Dir.Path("long.wav");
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

// Hours of silence that cost nothing to make: every read hands out the caller's buffer as it is.
class TSilenceSource : public TAudioInput {
public:
    explicit TSilenceSource(int64_t Bytes) : TAudioInput(nullptr), FBytes(Bytes) {}
    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return 2; }
    int32_t SampleRate() override { return 44100; }
    int32_t ReadData(uint8_t*, int32_t BufferSize) override {
        const auto n = static_cast<int32_t>(std::min<int64_t>(BufferSize, FBytes - Position()));
        FPosition = Position() + n;
        return n;
    }
    void BeginReading() override {
        FSize = FBytes;
        FPosition = 0;
        FBusy = true;
    }
    void EndReading() override { FBusy = false; }

private:
    const int64_t FBytes;
};

// A file whose whole-chunk writes of silence only move past the bytes, leaving a hole: the output's data
// costs no disk. Its length is set once, when the run is over (Finish).
class TSparseFileStream : public TFileStream {
public:
    using TFileStream::TFileStream;
    int32_t Write(const void* Buffer, int32_t Count) override {
        if (Count < 16384)
            return TFileStream::Write(Buffer, Count);
        FEnd = std::max(FEnd, Seek(Count, TSeekOrigin::soCurrent));
        return Count;
    }
    void Finish() { SetSize(std::max(FEnd, Size())); }

private:
    int64_t FEnd = 0;
};

TEST(LongRecordings, WavOutputPastFourGibibytesBecomesRf64) {
    TScratchDir dir;
    constexpr int64_t data = (int64_t{4} << 30) + 16384 * 100; // past the 32-bit sizes
    TSilenceSource source(data);
    const std::string path = dir.Path("long.wav");
    TSparseFileStream file(path, fmCreate);
    TWaveOut output(nullptr);
    std::atomic<int32_t> done{0};
    output.OnDone = [&done](TComponent*) { ++done; };
    output.AssignOutputStream(&file);
    output.SetInput(&source);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return done == 1; }, std::chrono::minutes(5)));
    output.SetInput(nullptr);
    file.Finish();

    file.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(file);
    ASSERT_TRUE(header.DataFound);
    EXPECT_TRUE(header.Rf64);
    EXPECT_EQ(header.DataSize, static_cast<uint64_t>(data));
    EXPECT_EQ(header.DataBytes, data);
    EXPECT_EQ(header.StatedFrames(), static_cast<uint64_t>(data / 4));
    EXPECT_EQ(file.Size(), header.DataStart + data);
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(path);
    EXPECT_EQ(reader.Channels(), 2);
    EXPECT_EQ(reader.Size(), data);
}

} // namespace
