// Hours of audio through the job: sparse files stand in for a 3 GB PCM WAV and an IMA ADPCM file whose audio
// passes 2^31 bytes, and each route's chain must announce the whole length to its output. Each run is
// stopped at once, so nothing of gigabytes is written.
#include "job_fixture.h"

#include "fileinfo/wave_header.h"
#include "wav/wave_out.h"

#include <filesystem>

namespace {

constexpr int64_t PcmBytes = 3'000'000'000; // 4 h 43 min of 16-bit stereo at 44100 Hz
// Mono IMA ADPCM blocks of 2048 bytes, 4089 frames each: 6 h 57 min at 44100 Hz.
constexpr int64_t ImaBlocks = 270'000;
constexpr int64_t ImaFrames = ImaBlocks * 4089;

enum class TLong { Pcm, Ima };

struct TLongCase {
    const char* Label;
    TLong Source;
    std::function<void(TForm1&)> Choose;
    // What the output's input announces: the whole length in the stage's shape.
    int64_t ExpectedSize;
};

void PrintTo(const TLongCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class LongSourceTest : public TJobTest, public ::testing::WithParamInterface<TLongCase> {
protected:
    // A WAV file whose data is a hole: silence that costs no disk.
    std::string SparseWav(const TWaveFormatFields& Format, int64_t DataBytes, int64_t Frames) {
        std::string path = Dir.Path("long.wav");
        TFileStream file(path, fmCreate);
        TWaveHeaderWriter writer(Format);
        writer.Write(file, DataBytes, Frames);
        file.SetSize(writer.DataStart() + DataBytes);
        writer.Patch(file, DataBytes, Frames);
        return path;
    }
};

TEST_P(LongSourceTest, TheRouteAnnouncesTheWholeLengthToItsOutput) {
    const TLongCase& c = GetParam();
    AddRow(c.Source == TLong::Pcm
               ? SparseWav(TWaveFormatFields::Pcm(2, 44100, 16), PcmBytes, 0)
               : SparseWav(TWaveFormatFields::ImaAdpcm(1, 44100, 2048, 4089), ImaBlocks * 2048, ImaFrames));
    c.Choose(*Form);
    ASSERT_TRUE(Form->RouteRow(0));
    const TRouteStage* stage = Form->Engine().Route->Stage();
    ASSERT_NE(stage, nullptr);
    auto* output = dynamic_cast<TAudioOutput*>(stage->Runner);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->Input(), nullptr);
    // The rate converter's estimate may differ from the exact ratio by a frame.
    EXPECT_NEAR(static_cast<double>(output->Input()->Size()), static_cast<double>(c.ExpectedSize), 8);
    EXPECT_GE(output->ProgressPercent(), 0);
    Form->JvXPButton1.Click();
    Form->WaitUntilIdle();
    EXPECT_EQ(Row(0).State, TRowState::Aborted) << Row(0).ErrorText;
    EXPECT_TRUE(std::filesystem::is_empty(OutFolder));
}

INSTANTIATE_TEST_SUITE_P(
    HoursLong, LongSourceTest,
    ::testing::Values(
        TLongCase{"PcmToWav", TLong::Pcm, [](TForm1&) {}, PcmBytes},
        TLongCase{"PcmToWavAt22050", TLong::Pcm, [](TForm1& F) { F.RadioButton11.Click(); }, PcmBytes / 2},
        TLongCase{"PcmToMonoWav", TLong::Pcm, [](TForm1& F) { F.RadioButton7.Click(); }, PcmBytes / 2},
        TLongCase{"PcmToMp3", TLong::Pcm, [](TForm1& F) { F.Mp3FormatRadio.Click(); }, PcmBytes},
        TLongCase{"PcmToMonoOgg", TLong::Pcm,
                  [](TForm1& F) {
                      F.OggFormatRadio.Click();
                      F.OggMonoRadio.Click();
                  },
                  PcmBytes / 2},
        TLongCase{"ImaToWav", TLong::Ima, [](TForm1&) {}, ImaFrames * 2},
        // Staged as stereo for the encoder: past 4 GiB.
        TLongCase{"ImaToMp3", TLong::Ima, [](TForm1& F) { F.Mp3FormatRadio.Click(); }, ImaFrames * 4},
        TLongCase{"ImaToStereoOgg", TLong::Ima,
                  [](TForm1& F) {
                      F.OggFormatRadio.Click();
                      F.OggStereoRadio.Click();
                  },
                  ImaFrames * 4}),
    [](const auto& Info) { return std::string(Info.param.Label); });

} // namespace
