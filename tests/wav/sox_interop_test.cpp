// Interoperability with SoX as a peer: SoX's IMA and Microsoft ADPCM files decode here exactly as SoX decodes
// them, and SoX decodes our IMA ADPCM files exactly as we do; SoX's wider, float and companded files (plain
// and extensible, up to six channels) read as the audio they hold.
#include "pipeline/channel_layout.h"
#include "support/external_program.h"
#include "support/pcm_bytes.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"
#include "support/wav_image.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct TDecoded {
    std::vector<int16_t> Samples;
    int32_t Channels = 0;
    int32_t FactFrames = 0;
};

class SoxInterop : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        Sox = FindProgram("sox");
        if (Sox.empty())
            GTEST_SKIP() << "sox is not on PATH: the interoperability checks with SoX are skipped";
        Channels = GetParam();
        Signal = SineFrames(Frames, Channels, 22050, 523.25, 11000);
        // The noise differs between the channels, so a swap or a mix-up shows.
        const std::vector<int16_t> noise = NoiseFrames(Frames, Channels, 21, 4000);
        for (size_t i = 0; i < Signal.size(); ++i)
            Signal[i] = static_cast<int16_t>(Signal[i] + noise[i]);
        Input = Dir.Write("in.wav", TWavImage()
                                        .Format(PcmFormat(static_cast<uint16_t>(Channels), 22050, 16))
                                        .Data(PcmBytes(Signal))
                                        .Bytes());
    }

    void RunSox(const std::vector<std::string>& Arguments) {
        std::vector<std::string> command = {Sox};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        ASSERT_EQ(RunProgram(command), 0) << "sox failed";
    }

    // What our reader delivers for the file.
    TDecoded Ours(const std::string& Path) {
        TProbeWaveIn reader(nullptr);
        reader.SetFileName(Path);
        TDecoded result;
        result.Samples = PcmSamples(ReadAll(reader));
        result.Channels = reader.Channels();
        result.FactFrames = reader.FactSamples;
        return result;
    }

    // SoX's own decoding of the file into 16-bit PCM.
    std::vector<int16_t> SoxDecoding(const std::string& Path) {
        const std::string pcm = Path + ".pcm.wav";
        RunSox({Path, "-e", "signed-integer", "-b", "16", pcm});
        TWaveIn reader(nullptr);
        reader.SetFileName(pcm);
        return PcmSamples(ReadAll(reader));
    }

    // SoX decodes whole blocks and ignores "fact"; we deliver the frames "fact" counts. So SoX's decoding is
    // ours followed by what the padding of the last block decodes to, and nothing else may differ.
    void ExpectSameDecoding(const std::string& Path, int32_t FramesPerBlock) {
        const TDecoded ours = Ours(Path);
        const std::vector<int16_t> sox = SoxDecoding(Path);
        EXPECT_EQ(ours.Channels, Channels);
        EXPECT_EQ(ours.FactFrames, Frames);
        ASSERT_EQ(ours.Samples.size(), static_cast<size_t>(Frames) * Channels);
        const int32_t blocks = (Frames + FramesPerBlock - 1) / FramesPerBlock;
        ASSERT_EQ(sox.size(), static_cast<size_t>(blocks) * FramesPerBlock * Channels);
        const auto difference = std::mismatch(ours.Samples.begin(), ours.Samples.end(), sox.begin());
        EXPECT_EQ(difference.first, ours.Samples.end())
            << "first difference at sample " << difference.first - ours.Samples.begin();
        EXPECT_GT(SignalToNoise(ours.Samples), 20.0);
    }

    double SignalToNoise(const std::vector<int16_t>& Decoded) const {
        double error = 0, power = 0;
        for (size_t i = 0; i < Signal.size(); ++i) {
            error += std::pow(Decoded[i] - Signal[i], 2);
            power += std::pow(Signal[i], 2);
        }
        return 10 * std::log10(power / error);
    }

    static constexpr int32_t Frames = 28665; // 1.3 s at 22050 Hz: the last block is only partly filled
    std::string Sox;
    TScratchDir Dir;
    int32_t Channels = 0;
    std::vector<int16_t> Signal;
    std::string Input;
};

TEST_P(SoxInterop, SoxImaFilesDecodeAsSoxDecodesThem) {
    const std::string path = Dir.Path("sox-ima.wav");
    RunSox({Input, "-e", "ima-adpcm", path});
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(path);
    EXPECT_EQ(reader.BitsPerSample(), 16);
    EXPECT_EQ(reader.WavType(), wtDVIADPCM);
    ExpectSameDecoding(path, ImaFramesPerBlock(reader.BlockAlign, Channels));
}

TEST_P(SoxInterop, SoxMicrosoftAdpcmFilesDecodeAsSoxDecodesThem) {
    const std::string path = Dir.Path("sox-ms.wav");
    RunSox({Input, "-e", "ms-adpcm", path});
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(path);
    EXPECT_EQ(reader.BitsPerSample(), 16);
    EXPECT_EQ(reader.WavType(), wtMSADPCM);
    ExpectSameDecoding(path, reader.SamplesPerBlock);
}

TEST_P(SoxInterop, SoxDecodesOurImaFilesAsWeDo) {
    for (const uint16_t blockSize : {256, 512, 2048}) {
        SCOPED_TRACE(blockSize);
        TWaveIn source(nullptr);
        source.SetFileName(Input);
        TWaveOut output(nullptr);
        std::atomic<int32_t> done{0};
        output.OnDone = [&done](TComponent*) { ++done; };
        output.SetWavType(wtDVIADPCM);
        output.SetBlockSize(blockSize);
        output.SetInput(&source);
        const std::string path = Dir.Path("ours-" + std::to_string(blockSize) + ".wav");
        output.SetFileName(path);
        output.StartOutput();
        ASSERT_TRUE(WaitUntil([&] { return done == 1; }));
        ExpectSameDecoding(path, ImaFramesPerBlock(blockSize, Channels));
    }
}

// The same fixture for formats that take any channel count.
class SoxFormats : public SoxInterop {};

TEST_P(SoxFormats, WiderFloatAndCompandedFilesReadAsTheAudioTheyHold) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Encoding;
        TWavType Type;
        // Companded files decode exactly as SoX decodes them; the others hold our 16-bit signal widened, so
        // they come back within the dither's step of it.
        bool AsSoxDecodes;
    };
    const std::vector<TCase> cases{
        {"24-bit", {"-b", "24"}, wtPCM, false},
        {"32-bit", {"-b", "32"}, wtPCM, false},
        {"float", {"-e", "floating-point", "-b", "32"}, wtFloat, false},
        {"double", {"-e", "floating-point", "-b", "64"}, wtFloat, false},
        {"A-law", {"-e", "a-law"}, wtALaw, true},
        {"mu-law", {"-e", "u-law"}, wtMuLaw, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Dir.Path(std::string(c.Name) + ".wav");
        std::vector<std::string> arguments{Input};
        arguments.insert(arguments.end(), c.Encoding.begin(), c.Encoding.end());
        arguments.push_back(path);
        RunSox(arguments);
        TProbeWaveIn reader(nullptr);
        reader.SetFileName(path);
        const std::vector<int16_t> ours = PcmSamples(ReadAll(reader));
        EXPECT_EQ(reader.WavType(), c.Type);
        EXPECT_EQ(reader.Channels(), Channels);
        EXPECT_EQ(reader.BitsPerSample(), 16);
        if (Channels == 6) {
            // SoX names the 5.1 speakers where the format has room for them; 0 stands for those too.
            const uint32_t mask = reader.ChannelMask();
            EXPECT_EQ(mask == 0 ? DefaultChannelMask(6) : mask, 0x3Fu);
        }
        ASSERT_EQ(ours.size(), Signal.size());
        if (c.AsSoxDecodes) {
            EXPECT_EQ(ours, SoxDecoding(path));
            continue;
        }
        int32_t worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - Signal[i]));
        EXPECT_LE(worst, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(OneTwoAndSixChannels, SoxFormats, ::testing::Values(1, 2, 6),
                         [](const ::testing::TestParamInfo<int32_t>& Info) {
                             return std::to_string(Info.param) + "Channels";
                         });

// Our six-channel output (WAVE_FORMAT_EXTENSIBLE with the mask it was given), as SoX reads it.
TEST(SoxReadsOurs, SixChannelOutputKeepsEveryChannelInItsPlace) {
    const std::string sox = FindProgram("sox");
    if (sox.empty())
        GTEST_SKIP() << "sox is not on PATH";
    TScratchDir dir;
    const std::vector<int16_t> signal = NoiseFrames(3000, 6, 77, 20000);
    const std::string input =
        dir.Write("in.wav", TWavImage().Format(PcmFormat(6, 48000, 16)).Data(PcmBytes(signal)).Bytes());
    TWaveIn source(nullptr);
    source.SetFileName(input);
    TWaveOut output(nullptr);
    std::atomic<int32_t> done{0};
    output.OnDone = [&done](TComponent*) { ++done; };
    output.SetChannelMask(0x60F); // 5.1 with side surrounds
    output.SetInput(&source);
    const std::string ours = dir.Path("ours.wav");
    output.SetFileName(ours);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return done == 1; }));
    TFileStream file(ours, fmOpenRead);
    const TWaveHeader header = ReadWaveHeader(file);
    EXPECT_TRUE(header.Extensible());
    EXPECT_EQ(header.ChannelMask(), 0x60Fu);
    const std::string back = dir.Path("back.wav");
    ASSERT_EQ(RunProgram({sox, ours, "-e", "signed-integer", "-b", "16", back}), 0);
    TWaveIn reader(nullptr);
    reader.SetFileName(back);
    EXPECT_EQ(PcmSamples(ReadAll(reader)), signal);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, SoxInterop, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int32_t>& Info) {
                             return Info.param == 1 ? "Mono" : "Stereo";
                         });

} // namespace
