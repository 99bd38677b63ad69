// The command line's options in process: the parser's values and usage errors, and the values reaching the
// window model's components through ApplyOptions; every choice of the model's item lists is taken.
#include "app/form1.h"
#include "app/form2.h"
#include "app/option_items.h"
#include "cli/cli_options.h"
#include "cli/option_setter.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "converters/rate_converter.h"
#include "support/codec_libraries_environment.h"
#include "support/fake_platform_services.h"
#include "wav/wave_out.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const Registered =
    ::testing::AddGlobalTestEnvironment(new TCodecLibrariesEnvironment);

std::string UsageErrorOf(const std::vector<std::string>& Arguments) {
    try {
        ParseCommandLine(Arguments);
    } catch (const TUsageError& E) {
        return E.what();
    }
    return "(no error)";
}

TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    const std::pair<std::vector<std::string>, std::string> table[] = {
        {{"--frobnicate", "a.wav"}, "unknown option --frobnicate"},
        {{"a.wav", "-x"}, "unknown option -x"},
        {{"a.wav", "--format"}, "--format needs a value"},
        {{"-o"}, "--output-dir needs a value"},
        {{"--vbr=1", "a.wav"}, "--vbr takes no value"},
        {{"-f", "aac", "a.wav"}, "--format: 'aac' is not one of wav, mp3, ogg, flac, opus"},
        {{"--flac-level", "9", "a.wav"}, "--flac-level: '9' is not a number from 0 to 8"},
        {{"--opus-bitrate=5", "a.wav"}, "--opus-bitrate: '5' is not a number from 6 to 510"},
        {{"--opus-mode", "abr", "a.wav"}, "--opus-mode: 'abr' is not one of vbr, cvbr, cbr"},
        {{"--opus-channels", "5.1", "a.wav"}, "--opus-channels: '5.1' is not one of keep, mono, stereo"},
        {{"--rate", "12345", "a.wav"},
         "--rate: '12345' is not one of 88200, 44100, 32000, 22050, 11025, 8000"},
        {{"--wav-type", "acm", "a.wav"}, "--wav-type: 'acm' is not one of pcm, ima"},
        {{"--bitrate=100", "a.wav"},
         "--bitrate: '100' is not one of 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320"},
        {{"--quality", "0", "a.wav"}, "--quality: '0' is not a number from 1 to 9"},
        {{"--quality", "5x", "a.wav"}, "--quality: '5x' is not a number from 1 to 9"},
        {{"--ogg-quality", "101", "a.wav"}, "--ogg-quality: '101' is not a number from 0 to 100"},
        {{"--vbr-max", "100", "a.wav"}, "--vbr-max: '100' is not one of the bitrates 32 ... 320"},
        {{"-j", "0", "a.wav"}, "--jobs: '0' is not a number from 1 to 256"},
        {{"-o", "", "a.wav"}, "--output-dir: the output folder must not be empty"},
        {{"--output-dir=", "a.wav"}, "--output-dir: the output folder must not be empty"},
        {{}, "no file given"},
        {{"-q", "--", "--"}, "(no error)"},
        {{"-q"}, "no file given"},
    };
    for (const auto& [arguments, text] : table)
        EXPECT_EQ(UsageErrorOf(arguments), text) << testing::PrintToString(arguments);
    EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
    EXPECT_TRUE(ParseCommandLine({"--version"}).Version);
}

TEST(CliOptions, ValuesFlagsAndFilesInAnyOrder) {
    const TCliOptions options =
        ParseCommandLine({"a.wav", "-qf", "mp3", "--title=", "-", "--genre=-x", "--artist", "-y", "-j3",
                          "--vbr", "--vbr-min=64", "b.wav", "-f", "ogg", "-j", "4", "--", "-q", "--"});
    // Given twice, the last one holds.
    EXPECT_EQ(options.Format, "ogg");
    EXPECT_TRUE(options.Quiet);
    EXPECT_TRUE(options.Vbr);
    EXPECT_EQ(options.Title, std::optional<std::string>(""));
    EXPECT_EQ(options.Genre, std::optional<std::string>("-x"));
    EXPECT_EQ(options.Artist, std::optional<std::string>("-y"));
    EXPECT_EQ(options.Jobs, 4);
    EXPECT_EQ(options.VbrMin, std::optional<int32_t>(64));
    EXPECT_FALSE(options.VbrMax);
    EXPECT_TRUE(options.UsesTags());
    EXPECT_EQ(options.Files, (std::vector<std::string>{"a.wav", "-", "b.wav", "-q", "--"}));
}

class CliModel : public ::testing::Test {
protected:
    void Apply(const std::vector<std::string>& Arguments) {
        std::vector<std::string> all = Arguments;
        all.push_back("a.wav");
        ApplyOptions(Form, ParseCommandLine(all));
    }
    std::string ApplyError(const std::vector<std::string>& Arguments) {
        try {
            Apply(Arguments);
        } catch (const TUsageError& E) {
            return E.what();
        }
        return "(no error)";
    }
    TFakePlatformServices Services;
    TForm1 Form{Services};
    TForm2 Tags{Form};
};

TEST_F(CliModel, ValuesReachTheComponents) {
    Apply({"-f",
           "ogg",
           "--bits",
           "8",
           "--channels",
           "mono",
           "--rate",
           "22050",
           "--wav-type",
           "ima",
           "--bitrate",
           "64",
           "--mp3-rate",
           "32000",
           "--mp3-channels",
           "mono",
           "--quality",
           "2",
           "--vbr-quality",
           "9",
           "--vbr-min",
           "256",
           "--vbr-max",
           "320",
           "--no-original",
           "--crc",
           "--ogg-quality",
           "35",
           "--ogg-nominal",
           "128",
           "--ogg-max",
           "160",
           "--ogg-channels",
           "stereo",
           "--title",
           "T"});
    EXPECT_TRUE(Form.OggFormatRadio.Checked());
    EXPECT_TRUE(Form.RadioButton4.Checked());
    EXPECT_TRUE(Form.RadioButton7.Checked());
    EXPECT_EQ(Form.RateConverter1->OutSampleRate(), 22050);
    EXPECT_EQ(Form.WaveOut1->WavType(), wtDVIADPCM);
    const TMP3Out& mp3 = *Form.MP3Out1;
    EXPECT_EQ(mp3.BitRate(), br64);
    EXPECT_EQ(mp3.SampleRate(), sr32kHz);
    EXPECT_EQ(mp3.Mode(), TMP3Mode::MONO);
    EXPECT_EQ(mp3.Quality(), ql2);
    EXPECT_EQ(mp3.VBRQuality(), ql9);
    // Both ends above the default range: the labels follow as the spinners would have left them.
    EXPECT_EQ(mp3.VBRMinBitrate(), 256);
    EXPECT_EQ(mp3.VBRMaxBitrate(), 320);
    EXPECT_EQ(Form.VBRMinLabel.Caption(), "256");
    EXPECT_EQ(Form.QualityLabel.Caption(), "2");
    EXPECT_FALSE(mp3.Original());
    EXPECT_TRUE(mp3.CRC());
    EXPECT_EQ(mp3.Id3TagTitle(), "T");
    EXPECT_FLOAT_EQ(Form.VorbisOut1->Compression(), 0.35f);
    EXPECT_EQ(Form.VorbisOut1->DesiredNominalBitrate(), bbr128);
    EXPECT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbr160);
    EXPECT_TRUE(Form.OggStereoRadio.Checked());
}

TEST_F(CliModel, FlacAndOpusValuesReachTheirEncoders) {
    Apply({"-f", "opus", "--flac-level", "0", "--opus-bitrate", "510", "--opus-mode", "cvbr",
           "--opus-channels", "mono"});
    EXPECT_TRUE(Form.OpusFormatRadio.Checked());
    EXPECT_EQ(Form.FLACOut1->CompressionLevel(), 0);
    EXPECT_EQ(Form.OpusOut1->Bitrate(), 510);
    EXPECT_EQ(Form.OpusOut1->BitrateMode(), obmCVBR);
    EXPECT_TRUE(Form.OpusMonoRadio.Checked());
}

TEST_F(CliModel, ValuesTheWindowRefusesTogether) {
    EXPECT_EQ(ApplyError({"--vbr-min", "256"}),
              "--vbr-min 256 is above --vbr-max 192: the range may not cross");
    EXPECT_EQ(ApplyError({"--vbr-min", "64", "--vbr-max", "32"}),
              "--vbr-min 64 is above --vbr-max 32: the range may not cross");
    EXPECT_EQ(ApplyError({"--ogg-max", "96"}),
              "--ogg-max: the window does not take 96 with the other bitrates given");
    EXPECT_EQ(ApplyError({"--vbr-min", "32", "--vbr-max", "32"}), "(no error)");
    EXPECT_EQ(Form.MP3Out1->VBRMaxBitrate(), 32);
}

// Each choice's control follows its item list, so that a choice added to a list is taken at its place.
TEST_F(CliModel, EveryNamedItemSelectsItsPlace) {
    const std::vector<std::tuple<std::string, const TOptionItems*, TRadioGroup*>> groups{
        {"--format", &OutputFormatItems(), &Form.OutputFormatGroup},
        {"--bits", &BitsPerSampleItems(), &Form.BitsGroup},
        {"--channels", &WavChannelItems(), &Form.WavChannelsGroup},
        {"--rate", &SamplingFrequencyItems(), &Form.FrequencyGroup},
        {"--mp3-channels", &Mp3ChannelItems(), &Form.Mp3ChannelsGroup},
        {"--ogg-channels", &OggChannelItems(), &Form.OggChannelsGroup},
        {"--opus-mode", &OpusModeItems(), &Form.OpusModeGroup},
        {"--opus-channels", &OpusChannelItems(), &Form.OpusChannelsGroup}};
    for (const auto& [option, items, group] : groups) {
        EXPECT_EQ(group->Buttons().size(), items->size()) << option;
        for (size_t i = 0; i < items->size(); ++i) {
            Apply({option, (*items)[i].Name});
            EXPECT_EQ(group->ItemIndex(), static_cast<int32_t>(i)) << option << " " << (*items)[i].Name;
            EXPECT_EQ(group->Buttons()[i]->Caption(), (*items)[i].Caption);
        }
    }
    const std::vector<std::tuple<std::string, const TOptionItems*, TComboBox*>> boxes{
        {"--wav-type", &WavTypeItems(), &Form.ComboBox1},
        {"--bitrate", &Mp3BitrateItems(), &Form.ComboBox2},
        {"--mp3-rate", &Mp3SampleRateItems(), &Form.ComboBox3},
        {"--ogg-nominal", &OggBitrateItems(), &Form.ComboBox5}};
    for (const auto& [option, items, box] : boxes)
        for (size_t i = 0; i < items->size(); ++i)
            if (!(*items)[i].Name.empty()) {
                Apply({option, (*items)[i].Name});
                EXPECT_EQ(box->ItemIndex(), static_cast<int32_t>(i)) << option << " " << (*items)[i].Name;
            }
}

} // namespace
