// The job with sources that are not clean or not 16-bit: damaged frames told on the row (or failing it),
// a source that decodes to nothing failing, wide and float samples kept bit for bit where the target takes
// them, and the WAV page's added sizes and rates.
#include "job_fixture.h"

#include "app/row_outcomes.h"
#include "codecs/flac_in.h"
#include "fileinfo/wav_file.h"
#include "support/external_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace {

// The audio data chunk of a WAV file as stored, and its header's figures.
struct TWavData {
    TWAVfile Info;
    std::vector<uint8_t> Data;
};

TWavData WavData(const std::string& Path) {
    TWavData wav;
    EXPECT_TRUE(wav.Info.ReadFileInfo(Path)) << Path;
    const std::vector<uint8_t> bytes = FileBytes(Path);
    const size_t start = static_cast<size_t>(wav.Info.HeaderLength());
    const size_t size = static_cast<size_t>(wav.Info.DataBytes());
    if (start + size <= bytes.size())
        wav.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return wav;
}

int32_t BitsOf(const TWAVfile& Info) {
    return Info.ChannelCount() == 0 || Info.SampleRate() == 0
               ? 0
               : static_cast<int32_t>(Info.ByteRate() * 8 / Info.SampleRate() / Info.ChannelCount());
}

class ExactJobTest : public TJobTest {
protected:
    // A tone by sox in the given encoding ("signed-integer" or "floating-point") and size.
    std::string SoxWav(const std::string& Name, int32_t Rate, int32_t Bits,
                       const char* Encoding = "signed-integer", double Seconds = 0.5) {
        std::string path = Dir.Path(Name);
        EXPECT_EQ(RunProgram({FindProgram("sox"), "-n", "-r", std::to_string(Rate), "-b",
                              std::to_string(Bits), "-e", Encoding, "-c", "2", path, "synth",
                              std::to_string(Seconds), "sine", "1000", "sine", "1234", "gain", "-3"}),
                  0);
        return path;
    }
    // Decoded by the reference decoder into a WAV file of the stream's own size.
    std::string FlacDecoded(const std::string& Flac, const std::string& Name) {
        std::string path = Dir.Path(Name);
        EXPECT_EQ(RunProgram({FindProgram("flac"), "-s", "-f", "-d", "-o", path, Flac}), 0);
        return path;
    }
    void SetUp() override {
        if (FindProgram("sox").empty() || FindProgram("flac").empty())
            GTEST_SKIP() << "sox and flac check the samples";
    }
    bool OutputFolderEmpty() const { return std::filesystem::is_empty(OutFolder); }
    // Two seconds of noise, 88200 frames.
    std::string CleanFlac(const std::string& Name) {
        const std::string noise = Dir.Path(Name + ".noise.wav");
        EXPECT_EQ(RunProgram({FindProgram("sox"), "-R", "-n", "-r", "44100", "-b", "16", "-c", "2", noise,
                              "synth", "2", "whitenoise", "gain", "-6"}),
                  0);
        std::string path = Dir.Path(Name);
        EXPECT_EQ(RunProgram({FindProgram("flac"), "-s", "-f", "-o", path, noise}), 0);
        return path;
    }
    // Clean with damaged bytes in its middle.
    std::string DamagedFlac(const std::string& Clean, const std::string& Name) {
        std::vector<uint8_t> bytes = FileBytes(Clean);
        for (size_t i = 0; i < 400; ++i)
            bytes[bytes.size() / 2 + i] ^= 0xA5;
        return Dir.Write(Name, bytes);
    }
    // The row's warning for the frames the FLAC reader skips in Path; empty when it skips none.
    static std::string DamageWarning(const std::string& Path) {
        TFLACIn probe(nullptr);
        probe.SetFileName(Path);
        probe.BeginReading();
        std::array<uint8_t, 65536> buffer{};
        while (probe.ReadData(buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
        }
        probe.EndReading();
        return probe.DamagedFrames() > 0 ? DamagedFramesText(probe.DamagedFrames()) : std::string();
    }
    // An Ogg Vorbis file whose audio pages are all damaged: it announces audio and gives none.
    std::string UndecodableOgg(const std::string& Name) {
        std::vector<uint8_t> bytes = FileBytes(MakeOgg(Name, 2, 44100, 1.0));
        for (size_t at = 0; at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0;) {
            int64_t granule = 0;
            std::memcpy(&granule, &bytes[at + 6], sizeof granule);
            size_t length = 27 + bytes[at + 26];
            for (size_t i = 0; i < bytes[at + 26]; ++i)
                length += bytes[at + 27 + i];
            if (granule > 0)
                bytes[at + length - 1] ^= 0x55;
            at += length;
        }
        return Dir.Write(Name, bytes);
    }
};

// A FLAC with damaged bytes in its middle: done with the count in its tooltip and the outcomes' report; with
// FailOnDamage the row fails for it and leaves no file.
TEST_F(ExactJobTest, DamagedFramesWarnOrFailTheRow) {
    const std::string clean = CleanFlac("clean.flac");
    const std::string damaged = DamagedFlac(clean, "damaged.flac");
    const std::string warning = DamageWarning(damaged);
    ASSERT_FALSE(warning.empty());

    Form->FailOnDamage = true;
    AddRow(damaged);
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_EQ(Row(0).Reason, TRowReason::Damaged);
    EXPECT_EQ(Row(0).ErrorText, warning);
    EXPECT_TRUE(OutputFolderEmpty());

    Form->FailOnDamage = false;
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done);
    EXPECT_EQ(Row(0).Warning, warning);
    EXPECT_TRUE(RowWarned(Row(0)));
    EXPECT_EQ(RowOutcomeText(Row(0)), warning);
    EXPECT_NE(RowOutcomesReport(Form->ListView1.Rows()).find("Warning: " + warning), std::string::npos);
    EXPECT_EQ(ReadWavFile(Out("damaged.wav")).Frames(), 88200);

    // A clean run of the row no longer tells the earlier damage.
    Form->ListView1.Row(0).FullPath = clean;
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done);
    EXPECT_TRUE(Row(0).Warning.empty());
    EXPECT_FALSE(RowWarned(Row(0)));
}

TEST(DamagedFramesText, CountsInWords) {
    EXPECT_EQ(DamagedFramesText(1), "1 damaged frame skipped");
    EXPECT_EQ(DamagedFramesText(2), "2 damaged frames skipped");
}

// An Ogg Vorbis file whose audio pages are all damaged announces audio and gives none: failed for it, with
// no file left, to every target.
TEST_F(ExactJobTest, ASourceDecodingToNothingFails) {
    const std::string damaged = UndecodableOgg("all.ogg");
    AddRow(damaged);
    for (const char* format : {"wav", "flac", "opus"}) {
        SCOPED_TRACE(format);
        Form->FormatRadio(format).Click();
        Convert();
        EXPECT_EQ(Row(0).State, TRowState::Failed);
        EXPECT_EQ(Row(0).Reason, TRowReason::NoAudio);
        EXPECT_EQ(Row(0).ErrorText, "no audio could be decoded from " + damaged);
        EXPECT_TRUE(OutputFolderEmpty());
    }
}

// An MP3 stream of nothing but lame's Info frame: the decoder delivers nothing, and the row fails for it.
TEST_F(ExactJobTest, AnMp3OfAnInfoFrameAloneFails) {
    if (FindProgram("lame").empty())
        GTEST_SKIP() << "lame writes the Info frame";
    const std::string full = Dir.Path("full.mp3");
    ASSERT_EQ(RunProgram({FindProgram("lame"), "--quiet", "-b", "128", SoxWav("tone.wav", 44100, 16), full}),
              0);
    std::vector<uint8_t> bytes = FileBytes(full);
    ASSERT_GT(bytes.size(), 4u);
    ASSERT_EQ(bytes[0], 0xFF);
    // MPEG-1 layer III: 144 x bitrate / rate bytes, and the padding byte.
    constexpr std::array<int32_t, 15> Kbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr std::array<int32_t, 3> Rates{44100, 48000, 32000};
    const int32_t frameBytes =
        144000 * Kbps.at(bytes[2] >> 4) / Rates.at((bytes[2] >> 2) & 3) + ((bytes[2] >> 1) & 1);
    const auto length = static_cast<size_t>(frameBytes);
    bytes.resize(length);
    const std::string infoOnly = Dir.Write("info_only.mp3", bytes);
    AddRow(infoOnly);
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Failed);
    EXPECT_EQ(Row(0).Reason, TRowReason::NoAudio);
    EXPECT_EQ(Row(0).ErrorText, "no audio could be decoded from " + infoOnly);
    EXPECT_TRUE(OutputFolderEmpty());
}

// Sizes wider than 16 bits and float samples reach a target that takes them as they are stored, through the
// loudness meter too.
TEST_F(ExactJobTest, WideAndFloatSamplesAreKeptBitForBit) {
    struct TCase {
        const char* Name;
        int32_t Bits;
        const char* Encoding;
        bool ToFlac;
        bool Measured = false;
    };
    for (const TCase& c :
         {TCase{"int24.wav", 24, "signed-integer", false}, TCase{"int32.wav", 32, "signed-integer", false},
          TCase{"float.wav", 32, "floating-point", false}, TCase{"wav24.wav", 24, "signed-integer", true},
          TCase{"measured float.wav", 32, "floating-point", false, true},
          TCase{"measured int24.wav", 24, "signed-integer", true, true}}) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(OutFolder);
        std::filesystem::create_directory(OutFolder);
        const std::string source = SoxWav(c.Name, 48000, c.Bits, c.Encoding);
        Form->ListView1.Rows().clear();
        Form->FormatRadio(c.ToFlac ? "flac" : "wav").Click();
        Form->KeepRateRadio.Click();
        Form->ReplayGainBox.Select(c.Measured ? 1 : 0);
        AddRow(source);
        Convert();
        ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        const std::string stem = std::filesystem::path(c.Name).stem().string();
        const std::string written =
            c.ToFlac ? FlacDecoded(Out(stem + ".flac"), stem + ".decoded.wav") : Out(stem + ".wav");
        const TWavData in = WavData(source);
        const TWavData out = WavData(written);
        EXPECT_EQ(out.Info.FormatTag(), in.Info.FormatTag());
        EXPECT_EQ(BitsOf(out.Info), c.Bits);
        EXPECT_EQ(out.Info.SampleRate(), 48000u);
        EXPECT_TRUE(out.Data == in.Data);
    }

    // 24-bit FLAC to FLAC, both read by the reference decoder.
    const std::string flac = Dir.Path("hi.flac");
    ASSERT_EQ(RunProgram({FindProgram("flac"), "-s", "-f", "-o", flac, SoxWav("hi.wav", 96000, 24)}), 0);
    Form->ListView1.Rows().clear();
    Form->FormatRadio("flac").Click();
    Form->ReplayGainBox.Select(0);
    AddRow(flac, "hi copy");
    Convert();
    ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    const TWavData in = WavData(FlacDecoded(flac, "hi.in.wav"));
    const TWavData out = WavData(FlacDecoded(Out("hi copy.flac"), "hi.out.wav"));
    EXPECT_EQ(BitsOf(out.Info), 24);
    EXPECT_TRUE(out.Data == in.Data);
}

// The WAV page's added values: 24 bits from 16-bit samples exactly, the source's rate kept, the higher rates;
// a wide source asked for 16 bits is reduced, and kept wide through the rate converter.
TEST_F(ExactJobTest, AddedWavPageValuesConvert) {
    const std::string wav16 = MakeWav("tone16.wav", 2, 22050, 16, 0.5);
    const std::string wav24 = SoxWav("tone24.wav", 48000, 24);
    struct TCase {
        const char* Label;
        std::string Source;
        TRadioButton* Bits;
        TRadioButton* Rate;
        int32_t ExpectedBits;
        uint32_t ExpectedRate;
    };
    TForm1& f = *Form;
    for (const TCase& c :
         {TCase{"24 bits", wav16, &f.Bits24Radio, &f.KeepRateRadio, 24, 22050},
          TCase{"keep rate", wav16, &f.RadioButton6, &f.KeepRateRadio, 16, 22050},
          TCase{"48000", wav16, &f.RadioButton6, &f.Rate48000Radio, 16, 48000},
          TCase{"96000", wav16, &f.RadioButton6, &f.Rate96000Radio, 16, 96000},
          TCase{"192000", wav16, &f.RadioButton6, &f.Rate192000Radio, 16, 192000},
          TCase{"24 to 16", wav24, &f.RadioButton5, &f.KeepRateRadio, 16, 48000},
          TCase{"24 kept through 44100", wav24, &f.RadioButton6, &f.RadioButton10, 24, 44100}}) {
        SCOPED_TRACE(c.Label);
        Form->ListView1.Rows().clear();
        c.Bits->Click();
        c.Rate->Click();
        AddRow(c.Source, "out");
        Convert();
        ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
        const TWavData out = WavData(Out("out.wav"));
        EXPECT_EQ(BitsOf(out.Info), c.ExpectedBits);
        EXPECT_EQ(out.Info.SampleRate(), c.ExpectedRate);
        const double seconds = static_cast<double>(out.Info.FrameCount()) / c.ExpectedRate;
        EXPECT_NEAR(seconds, 0.5, 0.01);
        if (c.Source == wav16 && c.ExpectedRate == 22050) {
            // Widened exactly: each 24-bit sample is the 16-bit one with a zero low byte.
            const TWavData in = WavData(wav16);
            const size_t width = static_cast<size_t>(c.ExpectedBits / 8);
            ASSERT_EQ(out.Data.size(), in.Data.size() / 2 * width);
            for (size_t i = 0; i < in.Data.size() / 2; ++i) {
                ASSERT_EQ(out.Data[i * width + width - 2], in.Data[2 * i]) << i;
                ASSERT_EQ(out.Data[i * width + width - 1], in.Data[2 * i + 1]) << i;
            }
        }
    }
}

// Two engines at once, each row with its own damage count, its own failure and its own sizes: the wide and
// float samples kept by whichever engine converts them, a clean row after a damaged one on the same engine
// without its warning.
TEST_F(ExactJobTest, TwoEnginesKeepEachRowsAudioAndDamageApart) {
    Form->FilesAtOnceBox.SetItemIndex(1);
    Form->KeepRateRadio.Click();
    const std::string clean = CleanFlac("clean.flac");
    const std::string damaged = DamagedFlac(clean, "damaged.flac");
    const std::string warning = DamageWarning(damaged);
    ASSERT_FALSE(warning.empty());
    const std::string nothing = UndecodableOgg("nothing.ogg");
    const std::string int24 = SoxWav("int24.wav", 48000, 24);
    const std::string floats = SoxWav("float.wav", 96000, 32, "floating-point");
    for (const std::string& path : {damaged, nothing, int24, floats, clean})
        AddRow(path);
    Convert();
    EXPECT_EQ(Form->EngineCount(), 2u);

    EXPECT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    EXPECT_EQ(Row(0).Warning, warning);
    EXPECT_EQ(ReadWavFile(Out("damaged.wav")).Frames(), 88200);
    EXPECT_EQ(Row(1).State, TRowState::Failed);
    EXPECT_EQ(Row(1).Reason, TRowReason::NoAudio);
    EXPECT_FALSE(std::filesystem::exists(Out("nothing.wav")));
    for (int32_t row : {2, 3, 4}) {
        SCOPED_TRACE(Row(row).Name);
        EXPECT_EQ(Row(row).State, TRowState::Done) << Row(row).ErrorText;
        EXPECT_TRUE(Row(row).Warning.empty());
        const TWavData in = WavData(Row(row).FullPath.ends_with(".flac") ? FlacDecoded(clean, "clean.in.wav")
                                                                         : Row(row).FullPath);
        const TWavData out = WavData(Out(Row(row).Name + ".wav"));
        EXPECT_EQ(out.Info.FormatTag(), in.Info.FormatTag());
        EXPECT_EQ(BitsOf(out.Info), BitsOf(in.Info));
        EXPECT_EQ(out.Info.SampleRate(), in.Info.SampleRate());
        EXPECT_TRUE(out.Data == in.Data);
    }
}

} // namespace
