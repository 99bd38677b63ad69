// The WAV writer: both headers byte for byte, IMA blocks, sizes written at the close, appending, refusals,
// and destination or input failures that end the run through OnThreadException without OnDone.
#include "support/adpcm_formats.h"
#include "support/external_program.h"
#include "support/output_run.h"
#include "support/pcm_bytes.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"
#include "support/wav_image.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> Concat(std::vector<uint8_t> First, const std::vector<uint8_t>& Second) {
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& Bytes, size_t From, size_t Count) {
    return {Bytes.begin() + From, Bytes.begin() + From + Count};
}

// The header fields of a written file, as the chunk walk reads them.
TWaveHeader HeaderOf(const std::vector<uint8_t>& Bytes) {
    TMemoryStream stream;
    stream.Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    stream.SetPosition(0);
    return ReadWaveHeader(stream);
}

std::vector<uint8_t> PcmImage(uint16_t Channels, uint32_t Rate, const std::vector<uint8_t>& Data) {
    return TWavImage().Format(PcmFormat(Channels, Rate, 16)).Data(Data).Bytes();
}

std::vector<int16_t> TestSignal(int32_t Frames, int32_t Channels) {
    std::vector<int16_t> signal = SineFrames(Frames, Channels, 44100, 997, 14000);
    const std::vector<int16_t> noise = NoiseFrames(Frames, Channels, 11, 2000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<int16_t>(signal[i] + noise[i]);
    return signal;
}

// A memory stream that takes Limit bytes in all and refuses every write after that, like a disk that fills.
class TFillingStream : public TMemoryStream {
public:
    explicit TFillingStream(int64_t ALimit) : Limit(ALimit) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        if (Taken + Count > Limit)
            return 0;
        Taken += Count;
        return TMemoryStream::Write(Buffer, Count);
    }

private:
    int64_t Limit;
    int64_t Taken = 0;
};

// What a reader makes of a written WAV image.
std::vector<uint8_t> ReadBack(const std::vector<uint8_t>& Image) {
    TImageStream stream(Image);
    TWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    return ReadAll(reader);
}

TEST(WaveOutPcm, HeaderIsWrittenByteForByte) {
    const std::vector<uint8_t> audio = PatternBytes(176400);
    const std::vector<uint8_t> expected = {'R', 'I', 'F',  'F',  0x34, 0xB1, 0x02, 0x00, 'W',  'A',  'V',
                                           'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                                           2,   0,   0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1, 2,    0,    4,
                                           0,   16,  0,    'd',  'a',  't',  'a',  0x10, 0xB1, 0x02, 0x00};
    // The same bytes whether the input announced its size or not.
    for (const bool unknownSize : {false, true}) {
        SCOPED_TRACE(unknownSize ? "size unknown" : "size announced");
        TPatternSource source(nullptr, 176400, 5000);
        source.UnknownSize = unknownSize;
        TMemoryStream stream;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        output.SetInput(&source);
        output.AssignOutputStream(&stream);
        RunToEnd(output, events);
        EXPECT_EQ(events.Done, 1);
        ASSERT_EQ(stream.Size(), 176444);
        const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
        EXPECT_EQ(Slice(written, 0, 44), expected);
        EXPECT_EQ(Slice(written, 44, 176400), audio);
        EXPECT_EQ(stream.Position(), 176444);
        EXPECT_EQ(source.Ends.load(), 1);
    }
}

// 24- and 32-bit PCM and 32-bit float keep the input's bytes as they are, under a WAVE_FORMAT_EXTENSIBLE
// header naming their coding and the usual speakers; sox reads every one back to the same samples.
TEST(WaveOutPcm, WideAndFloatSamplesAreWrittenAsTheyAreInAnExtensibleHeader) {
    struct TRow {
        const char* Name;
        int32_t Bits, Channels;
        bool Float;
        uint16_t FormatTag, CodingTag;
        uint32_t Mask;
        const char* SoxEncoding;
    };
    const std::vector<TRow> rows = {
        {"24-bit stereo", 24, 2, false, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_PCM, 3, "signed-integer"},
        {"24-bit mono", 24, 1, false, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_PCM, 4, "signed-integer"},
        {"32-bit stereo", 32, 2, false, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_PCM, 3, "signed-integer"},
        {"32-bit float stereo", 32, 2, true, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_IEEE_FLOAT, 3,
         "floating-point"},
        {"16 bits are not float", 16, 2, true, WAVE_FORMAT_PCM, WAVE_FORMAT_PCM, 0, "signed-integer"},
    };
    const std::string sox = FindProgram("sox");
    TScratchDir dir;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const int32_t frameBytes = row.Bits / 8 * row.Channels;
        TPatternSource source(nullptr, frameBytes * 3000, 5000);
        source.Bits = row.Bits;
        source.ChannelCount = row.Channels;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        output.SetFloatSamples(row.Float);
        output.SetInput(&source);
        output.SetFileName(dir.Path("wide.wav"));
        RunToEnd(output, events);
        ASSERT_EQ(events.Done, 1);
        const std::vector<uint8_t> written = FileBytes(dir.Path("wide.wav"));
        const TWaveHeader header = HeaderOf(written);
        EXPECT_EQ(header.FormatTag(), row.FormatTag);
        EXPECT_EQ(header.CodingTag(), row.CodingTag);
        EXPECT_EQ(header.BlockAlign(), frameBytes);
        EXPECT_EQ(header.BitsPerSample(), row.Bits);
        EXPECT_EQ(header.ByteRate(), static_cast<uint32_t>(44100 * frameBytes));
        if (header.Extensible()) {
            EXPECT_EQ(header.ValidBitsPerSample(), row.Bits);
            EXPECT_EQ(header.ChannelMask(), row.Mask);
        }
        const std::vector<uint8_t> data(written.begin() + header.DataStart, written.end());
        EXPECT_EQ(data, PatternBytes(frameBytes * 3000));
        if (sox.empty())
            continue;
        // sox reads every file; integer samples come back byte for byte (a float pattern holds NaNs, which
        // sox need not keep as they are).
        const std::string raw = dir.Path("wide.raw");
        ASSERT_EQ(RunProgram({sox, "-V1", dir.Path("wide.wav"), "-t", "raw", "-e", row.SoxEncoding, "-b",
                              std::to_string(row.Bits), raw}),
                  0);
        if (header.CodingTag() == WAVE_FORMAT_PCM) {
            EXPECT_EQ(FileBytes(raw), data);
        }
    }
}

TEST(WaveOutIma, FortyFourBlockExampleIsWrittenByteForByte) {
    const std::vector<int16_t> signal = TestSignal(44100, 1);
    TImageStream in(PcmImage(1, 44100, PcmBytes(signal)));
    TWaveIn source(nullptr);
    source.AssignInputStream(&in);
    TMemoryStream stream;
    TWaveOut output(nullptr);
    TRunEvents events(output);
    output.SetWavType(wtDVIADPCM);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    RunToEnd(output, events);
    EXPECT_EQ(events.Done, 1);
    const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
    ASSERT_EQ(written.size(), 22588u);
    const std::vector<uint8_t> expected = {
        'R',  'I',  'F',  'F',  0x34, 0x58, 0x00, 0x00, 'W',  'A',  'V',  'E',  'f',  'm',  't',
        ' ',  20,   0,    0,    0,    17,   0,    1,    0,    0x44, 0xAC, 0x00, 0x00, 0xB9, 0x56,
        0x00, 0x00, 0x00, 0x02, 4,    0,    2,    0,    0xF9, 0x03, 'f',  'a',  'c',  't',  4,
        0,    0,    0,    0x44, 0xAC, 0x00, 0x00, 'd',  'a',  't',  'a',  0x00, 0x58, 0x00, 0x00};
    EXPECT_EQ(Slice(written, 0, 60), expected);

    // Read back: exactly the input's 44100 frames, close to the input.
    const std::vector<int16_t> decoded = PcmSamples(ReadBack(written));
    ASSERT_EQ(decoded.size(), signal.size());
    double error = 0, power = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        error += std::pow(decoded[i] - signal[i], 2);
        power += std::pow(signal[i], 2);
    }
    EXPECT_GT(10 * std::log10(power / error), 20.0) << "signal to noise ratio in dB";
}

TEST(WaveOutIma, StereoHeaderAndBlocks) {
    // 10000 frames in blocks of 1024 bytes (1017 frames): 10 blocks, the last one completed with silence.
    TPatternSource source(nullptr, 40000, 999);
    source.Rate = 22050;
    TMemoryStream stream;
    TWaveOut output(nullptr);
    TRunEvents events(output);
    output.SetWavType(wtDVIADPCM);
    output.SetBlockSize(1024);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    RunToEnd(output, events);
    const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
    ASSERT_EQ(written.size(), 60u + 10 * 1024);
    EXPECT_EQ(HeaderOf(written).RiffSize, 10u * 1024 + 52);
    EXPECT_EQ(HeaderOf(written).Channels(), 2);
    EXPECT_EQ(HeaderOf(written).SampleRate(), 22050u);
    EXPECT_EQ(HeaderOf(written).ByteRate(), 22050u * 1024 / 1017);
    EXPECT_EQ(HeaderOf(written).BlockAlign(), 1024);
    EXPECT_EQ(HeaderOf(written).SamplesPerBlock(), 1017);
    EXPECT_EQ(HeaderOf(written).FactValue, 10000u);
    EXPECT_EQ(HeaderOf(written).DataSize, 10u * 1024);
    EXPECT_EQ(ReadBack(written).size(), 40000u);
}

TEST(WaveOutIma, InputEndingAtABlockBoundaryWritesNoFurtherBlock) {
    TPatternSource source(nullptr, 2 * 1017 * 2, 700);
    source.ChannelCount = 1;
    TMemoryStream stream;
    TWaveOut output(nullptr);
    TRunEvents events(output);
    output.SetWavType(wtDVIADPCM);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    RunToEnd(output, events);
    EXPECT_EQ(stream.Size(), 60 + 2 * 512);
}

TEST(WaveOut, EmptyInputLeavesOnlyTheHeader) {
    for (const TWavType type : {wtPCM, wtDVIADPCM}) {
        SCOPED_TRACE(type == wtPCM ? "PCM" : "IMA ADPCM");
        TPatternSource source(nullptr, 0, 100);
        TMemoryStream stream;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        output.SetWavType(type);
        output.SetInput(&source);
        output.AssignOutputStream(&stream);
        RunToEnd(output, events);
        EXPECT_EQ(events.Done, 1);
        const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
        if (type == wtPCM) {
            ASSERT_EQ(written.size(), 44u);
            EXPECT_EQ(HeaderOf(written).RiffSize, 36u);
            EXPECT_EQ(HeaderOf(written).DataSize, 0u);
        } else {
            ASSERT_EQ(written.size(), 60u);
            EXPECT_EQ(HeaderOf(written).RiffSize, 52u);
            EXPECT_EQ(HeaderOf(written).FactValue, 0u);
            EXPECT_EQ(HeaderOf(written).DataSize, 0u);
        }
    }
}

TEST(WaveOut, StoppedRunHeaderDescribesWhatWasWritten) {
    for (const TWavType type : {wtPCM, wtDVIADPCM}) {
        SCOPED_TRACE(type == wtPCM ? "PCM" : "IMA ADPCM");
        TPatternSource source(nullptr, 100000, 16384);
        TMemoryStream stream;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        // The first progress report comes after one chunk or block; the stop ends the run at that pass.
        output.OnProgress = [&output](TComponent*) { output.StopOutput(); };
        output.SetWavType(type);
        output.SetInput(&source);
        output.AssignOutputStream(&stream);
        RunToEnd(output, events);
        EXPECT_EQ(events.Done, 1);
        const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
        if (type == wtPCM) {
            ASSERT_EQ(written.size(), 44u + 16384);
            EXPECT_EQ(HeaderOf(written).DataSize, 16384u);
            EXPECT_EQ(HeaderOf(written).RiffSize, 16384u + 36);
        } else {
            ASSERT_EQ(written.size(), 60u + 512);
            EXPECT_EQ(HeaderOf(written).DataSize, 512u);
            EXPECT_EQ(HeaderOf(written).FactValue, 505u); // the stereo frames actually read
            EXPECT_EQ(HeaderOf(written).RiffSize, 512u + 52);
        }
        EXPECT_EQ(ReadBack(written).size(), type == wtPCM ? 16384u : 505u * 4);
    }
}

TEST(WaveOut, PropertySettersApplyTheirRules) {
    TWaveOut output(nullptr);
    EXPECT_EQ(output.WavType(), wtPCM);
    EXPECT_EQ(output.BlockSize(), 512);
    output.SetWavType(wtMSADPCM);
    output.SetWavType(wtACM);
    output.SetWavType(wtUnsupported);
    EXPECT_EQ(output.WavType(), wtPCM);
    output.SetWavType(wtDVIADPCM);
    EXPECT_EQ(output.WavType(), wtDVIADPCM);
    output.SetBlockSize(510);
    output.SetBlockSize(0);
    EXPECT_EQ(output.BlockSize(), 512);
    output.SetBlockSize(256);
    EXPECT_EQ(output.BlockSize(), 256);
    output.SetFileMode(foAppend);
    EXPECT_EQ(output.FileMode(), foAppend);

    // During a run neither changes.
    TPatternSource source(nullptr, 100000, 1000);
    source.HoldReads = true;
    TMemoryStream stream;
    TRunEvents events(output);
    output.SetFileMode(foRewrite);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return source.InRead.load(); }));
    output.SetWavType(wtPCM);
    output.SetBlockSize(1024);
    EXPECT_EQ(output.WavType(), wtDVIADPCM);
    EXPECT_EQ(output.BlockSize(), 256);
    output.StopOutput();
    source.HoldReads = false;
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
}

TEST(WaveOutRefusal, RunsItCannotWriteAreRefusedAtTheStart) {
    struct TRow {
        const char* Name;
        int32_t Bits;
        int32_t Channels;
        uint16_t BlockSize;
        const char* Message;
    };
    const std::vector<TRow> rows = {
        {"8-bit into IMA", 8, 2, 512, "Cannot encode 8 bit sound into ADPCM."},
        {"mono block of 4", 16, 1, 4, "The block size 4 cannot be used for mono IMA ADPCM."},
        {"stereo block of 8", 16, 2, 8, "The block size 8 cannot be used for stereo IMA ADPCM."},
        {"stereo block of 12", 16, 2, 12, "The block size 12 cannot be used for stereo IMA ADPCM."},
        {"stereo block of 20", 16, 2, 20, "The block size 20 cannot be used for stereo IMA ADPCM."},
        {"mono block of 32776", 16, 1, 32776, "The block size 32776 cannot be used for mono IMA ADPCM."},
        {"three channels", 16, 3, 512, "IMA ADPCM is written from mono or stereo input only."},
    };
    TScratchDir dir;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TPatternSource source(nullptr, 4000, 1000);
        source.Bits = row.Bits;
        source.ChannelCount = row.Channels;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        output.SetWavType(wtDVIADPCM);
        output.SetBlockSize(row.BlockSize);
        output.SetInput(&source);
        output.SetFileName(dir.Path("out.wav"));
        output.StartOutput(); // a refused start reports on this thread and returns normally
        EXPECT_EQ(events.Error(), row.Message);
        EXPECT_EQ(events.Done, 0);
        EXPECT_EQ(output.OutputStatus(), osIdle);
        EXPECT_EQ(source.Begins.load(), 1);
        EXPECT_EQ(source.Ends.load(), 1);
        // The file is not held: it can be taken exclusively.
        EXPECT_NO_THROW(TFileStream(dir.Path("out.wav"), fmOpenReadWrite | fmShareExclusive));
    }
    // Stereo blocks of 16 bytes are the smallest usable.
    TPatternSource source(nullptr, 4000, 1000);
    TMemoryStream stream;
    TWaveOut output(nullptr);
    TRunEvents events(output);
    output.SetWavType(wtDVIADPCM);
    output.SetBlockSize(16);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    RunToEnd(output, events);
    EXPECT_EQ(events.Done, 1);
    EXPECT_EQ(ReadBack({stream.Memory(), stream.Memory() + stream.Size()}).size(), 4000u);
}

// Sample sizes, channel counts and rates no WAV header can describe are refused with what is wrong, never
// computed into a block align that wraps.
TEST(WaveOutRefusal, PcmShapesWithoutAHeaderAreRefused) {
    struct TRow {
        const char* Name;
        int32_t Bits, Channels, Rate;
    };
    const std::vector<TRow> rows = {
        {"12 bits", 12, 2, 44100},
        {"no channels", 16, 0, 44100},
        {"no rate", 16, 2, 0},
        {"a frame past 65535 bytes", 32, 16384, 44100},
        {"sizes whose product wraps", 65503, 62721, 44100},
    };
    TScratchDir dir;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TPatternSource source(nullptr, 4000, 1000);
        source.Bits = row.Bits;
        source.ChannelCount = row.Channels;
        source.Rate = row.Rate;
        TWaveOut output(nullptr);
        TRunEvents events(output);
        output.SetInput(&source);
        output.SetFileName(dir.Path("out.wav"));
        output.StartOutput();
        EXPECT_EQ(events.Error(),
                  "The WAV writer takes 8-, 16-, 24- or 32-bit samples in frames of at most 65535 "
                  "bytes at a rate above 0 Hz; the input has " +
                      std::to_string(row.Bits) + "-bit samples in " + std::to_string(row.Channels) +
                      " channels at " + std::to_string(row.Rate) + " Hz");
        EXPECT_EQ(events.Done, 0);
        EXPECT_EQ(source.Ends.load(), 1);
    }
}

TEST(WaveOutRefusal, NoFileName) {
    TPatternSource source(nullptr, 4000, 1000);
    TWaveOut output(nullptr);
    TRunEvents events(output);
    output.SetInput(&source);
    output.StartOutput();
    EXPECT_EQ(events.Error(), "File name is not assigned.");
    EXPECT_EQ(source.Begins.load(), 0);
}

class WaveOutAppend : public ::testing::Test {
protected:
    // Appends the input to the file (or creates it) and returns the file's bytes.
    std::vector<uint8_t> Append(const std::string& Name, TAudioInput& Input, TWavType Type = wtPCM) {
        output.SetWavType(Type);
        output.SetFileMode(foAppend);
        output.SetInput(&Input);
        output.SetFileName(dir.Path(Name));
        RunToEnd(output, events);
        return FileBytes(dir.Path(Name));
    }

    TScratchDir dir;
    TWaveOut output{nullptr};
    TRunEvents events{output};
};

TEST_F(WaveOutAppend, PcmFollowsTheLastByteAndTheSizesCoverIt) {
    const std::vector<uint8_t> existing = PcmImage(2, 44100, PatternBytes(1000, 7));
    dir.Write("a.wav", existing);
    TPatternSource source(nullptr, 400, 150);
    const std::vector<uint8_t> written = Append("a.wav", source, wtDVIADPCM);
    EXPECT_EQ(events.Done, 1);
    EXPECT_EQ(output.WavType(), wtPCM);
    EXPECT_EQ(output.BlockSize(), 4);
    ASSERT_EQ(written.size(), existing.size() + 400);
    EXPECT_EQ(Slice(written, 44, 1000), PatternBytes(1000, 7));
    EXPECT_EQ(Slice(written, 1044, 400), PatternBytes(400));
    EXPECT_EQ(HeaderOf(written).DataSize, 1400u);
    EXPECT_EQ(HeaderOf(written).RiffSize, written.size() - 8);
    EXPECT_EQ(ReadBack(written), Concat(PatternBytes(1000, 7), PatternBytes(400)));
}

TEST_F(WaveOutAppend, AChunkAfterDataIsCoveredByTheNewDataSize) {
    const std::vector<uint8_t> existing = TWavImage()
                                              .Format(PcmFormat(2, 44100, 16))
                                              .Data(PatternBytes(1000))
                                              .Chunk("LIST", PatternBytes(20))
                                              .Bytes();
    dir.Write("a.wav", existing);
    TPatternSource source(nullptr, 400, 400);
    const std::vector<uint8_t> written = Append("a.wav", source);
    ASSERT_EQ(written.size(), existing.size() + 400);
    EXPECT_EQ(Slice(written, 8, 32), Slice(existing, 8, 32));
    EXPECT_EQ(Slice(written, existing.size(), 400), PatternBytes(400));
    EXPECT_EQ(HeaderOf(written).DataSize, 1000u + 28 + 400);
    EXPECT_EQ(HeaderOf(written).RiffSize, written.size() - 8);
}

TEST_F(WaveOutAppend, ImaKeepsTheFilesBlockSizeAndCountsWholeBlocks) {
    // An IMA file of 1000 mono frames in 256-byte blocks (505 frames each): two blocks.
    TPatternSource first(nullptr, 2000, 2000);
    first.ChannelCount = 1;
    Append("a.wav", first, wtDVIADPCM);
    output.SetBlockSize(256);
    output.SetFileMode(foRewrite);
    output.SetFileName(dir.Path("a.wav"));
    RunToEnd(output, events);
    ASSERT_EQ(FileBytes(dir.Path("a.wav")).size(), 60u + 2 * 256);

    output.SetBlockSize(512);
    TPatternSource second(nullptr, 1200, 500);
    second.ChannelCount = 1;
    const std::vector<uint8_t> written = Append("a.wav", second, wtDVIADPCM);
    EXPECT_EQ(events.Done, 3);
    EXPECT_EQ(output.BlockSize(), 256);
    ASSERT_EQ(written.size(), 60u + 4 * 256);
    EXPECT_EQ(HeaderOf(written).DataSize, 4u * 256);
    EXPECT_EQ(HeaderOf(written).FactValue, 4u * 505);
    EXPECT_EQ(HeaderOf(written).RiffSize, written.size() - 8);
    EXPECT_EQ(ReadBack(written).size(), 4u * 505 * 2);
}

TEST_F(WaveOutAppend, MissingOrEmptyFilesGetAFreshHeader) {
    dir.Write("empty.wav", {});
    for (const char* name : {"missing.wav", "empty.wav"}) {
        SCOPED_TRACE(name);
        TPatternSource source(nullptr, 400, 400);
        const std::vector<uint8_t> written = Append(name, source);
        ASSERT_EQ(written.size(), 444u);
        EXPECT_EQ(HeaderOf(written).DataSize, 400u);
        EXPECT_EQ(ReadBack(written), PatternBytes(400));
    }
}

TEST_F(WaveOutAppend, AssignedStreamHoldingAFileIsAppendedTo) {
    TImageStream stream(PcmImage(2, 44100, PatternBytes(1000, 3)));
    TPatternSource source(nullptr, 400, 400);
    output.SetFileMode(foAppend);
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    RunToEnd(output, events);
    EXPECT_EQ(ReadBack(stream.Bytes()), Concat(PatternBytes(1000, 3), PatternBytes(400)));
}

TEST_F(WaveOutAppend, FilesOfAnotherKindOrFormatAreRefusedAndLeftAlone) {
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Existing;
        int32_t Rate;
        int32_t Bits;
        TWavType Type;
        const char* Message;
    };
    const char* kind = "Cannot append data to this .wav file.";
    const char* format = "Cannot append data in different audio format.";
    const std::vector<uint8_t> ima = TWavImage()
                                         .Format(ImaFormat(2, 44100, 512))
                                         .Chunk("fact", FactBody(505))
                                         .Data(std::vector<uint8_t>(512))
                                         .Bytes();
    const std::vector<TRow> rows = {
        {"not a WAV file", PatternBytes(5000), 44100, 16, wtPCM, kind},
        {"MP3 data", Concat({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, PatternBytes(3000)), 44100, 16, wtPCM,
         kind},
        {"Microsoft ADPCM",
         TWavImage()
             .Format(MsFormat(2, 44100, 512, 500))
             .Chunk("fact", FactBody(500))
             .Data(std::vector<uint8_t>(512))
             .Bytes(),
         44100, 16, wtPCM, kind},
        {"other sample rate", PcmImage(2, 44100, PatternBytes(1000)), 22050, 16, wtPCM, format},
        {"other sample size", PcmImage(2, 44100, PatternBytes(1000)), 44100, 8, wtPCM, format},
        {"IMA at another rate", ima, 22050, 16, wtPCM, format},
        {"8-bit into IMA", ima, 44100, 8, wtPCM, "Cannot encode 8 bit sound into ADPCM."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        dir.Write("a.wav", row.Existing);
        TPatternSource source(nullptr, 400, 400);
        source.Rate = row.Rate;
        source.Bits = row.Bits;
        const int32_t errors = events.ErrorCount;
        output.SetWavType(row.Type);
        output.SetFileMode(foAppend);
        output.SetInput(&source);
        output.SetFileName(dir.Path("a.wav"));
        output.StartOutput();
        ASSERT_EQ(events.ErrorCount, errors + 1);
        EXPECT_EQ(events.Errors.back(), row.Message);
        EXPECT_EQ(source.Ends.load(), 1);
        EXPECT_EQ(FileBytes(dir.Path("a.wav")), row.Existing);
    }
    EXPECT_EQ(events.Done, 0);
}

class WaveOutFailure : public ::testing::Test {
protected:
    void ExpectRunFailed(const std::string& Message) {
        EXPECT_EQ(events.ErrorCount, 1);
        EXPECT_EQ(events.Error(), Message);
        EXPECT_EQ(events.Done, 0);
        EXPECT_EQ(output.OutputStatus(), osIdle);
        EXPECT_EQ(source.Ends.load(), source.Begins.load());
    }

    TPatternSource source{nullptr, 100000, 16384};
    TWaveOut output{nullptr};
    TRunEvents events{output};
};

TEST_F(WaveOutFailure, FullDiskAtTheHeader) {
    output.SetInput(&source);
    output.SetFileName("/dev/full");
    output.StartOutput();
    ExpectRunFailed("Stream write error. No space left on device");
}

TEST_F(WaveOutFailure, FullDiskDuringTheRun) {
    for (const TWavType type : {wtPCM, wtDVIADPCM}) {
        SCOPED_TRACE(type == wtPCM ? "PCM" : "IMA ADPCM");
        TFillingStream stream(20000);
        const int32_t errors = events.ErrorCount;
        output.SetWavType(type);
        output.SetInput(&source);
        output.AssignOutputStream(&stream);
        output.StartOutput();
        ASSERT_TRUE(WaitUntil([&] { return events.ErrorCount > errors; }));
        EXPECT_EQ(events.Errors.back(), "Stream write error");
        EXPECT_EQ(output.OutputStatus(), osIdle);
    }
    EXPECT_EQ(events.Done, 0);
    EXPECT_EQ(source.Ends.load(), 2);
}

TEST_F(WaveOutFailure, FullDiskWhenTheHeaderIsCompleted) {
    TPatternSource exact(nullptr, 16384, 16384);
    TFillingStream stream(44 + 16384);
    output.SetInput(&exact);
    output.AssignOutputStream(&stream);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.ErrorCount > 0; }));
    EXPECT_EQ(events.Error(), "Stream write error");
    EXPECT_EQ(events.Done, 0);
    EXPECT_EQ(exact.Ends.load(), 1);
}

TEST_F(WaveOutFailure, InputErrorEndsTheRunAndTheHeaderKeepsWhatWasWritten) {
    source.FailOnRead = 3;
    TMemoryStream stream;
    output.SetInput(&source);
    output.AssignOutputStream(&stream);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.ErrorCount > 0; }));
    ExpectRunFailed("read failed");
    const std::vector<uint8_t> written(stream.Memory(), stream.Memory() + stream.Size());
    ASSERT_EQ(written.size(), 44u + 2 * 16384);
    EXPECT_EQ(HeaderOf(written).DataSize, 2u * 16384);
}

TEST_F(WaveOutFailure, FolderThatCannotBeWritten) {
    TScratchDir dir;
    std::vector<std::string> paths = {dir.Path("missing/out.wav"), dir.Write("file", {1}) + "/out.wav"};
    if (::geteuid() != 0) { // the superuser writes into any folder
        std::filesystem::create_directory(dir.Path("locked"));
        ::chmod(dir.Path("locked").c_str(), 0500);
        paths.push_back(dir.Path("locked/out.wav"));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const int32_t errors = events.ErrorCount;
        output.SetInput(&source);
        output.SetFileName(path);
        output.StartOutput();
        ASSERT_EQ(events.ErrorCount, errors + 1);
        EXPECT_EQ(events.Errors.back().rfind("Cannot create file \"" + path + "\". ", 0), 0u)
            << events.Errors.back();
        EXPECT_EQ(source.Ends.load(), source.Begins.load());
    }
    EXPECT_EQ(events.Done, 0);
}

TEST_F(WaveOutFailure, SourceThatIsTheDestinationIsRefusedAndKept) {
    TScratchDir dir;
    const std::vector<uint8_t> original = PcmImage(2, 44100, PatternBytes(40000));
    const std::string path = dir.Write("same.wav", original);
    for (const TFileOutputMode mode : {foRewrite, foAppend}) {
        SCOPED_TRACE(mode == foRewrite ? "rewrite" : "append");
        TWaveIn reader(nullptr);
        reader.SetFileName(path);
        const int32_t errors = events.ErrorCount;
        output.SetFileMode(mode);
        output.SetInput(&reader);
        output.SetFileName(path);
        output.StartOutput();
        ASSERT_EQ(events.ErrorCount, errors + 1);
        EXPECT_EQ(events.Errors.back().rfind("Cannot open file \"" + path + "\". ", 0), 0u)
            << events.Errors.back();
        EXPECT_FALSE(reader.Busy());
        EXPECT_EQ(FileBytes(path), original);
        output.SetInput(nullptr);
    }
    EXPECT_EQ(events.Done, 0);
}

} // namespace
