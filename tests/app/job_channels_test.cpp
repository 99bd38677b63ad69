// Every source kind to every target: a tone of its own in each channel shows where each channel lands, at
// what level, and the output's length. WAV sources are made by SoX (as other programs write them: 8, 16
// and 24 bits, float, a 5.1 WAVE_FORMAT_EXTENSIBLE file), the 5.1 Ogg Vorbis file by the library.
#include "job_fixture.h"

#include "codecs/mp3_out.h"
#include "support/external_program.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "wav/wave_in.h"

#include <cmath>
#include <complex>
#include <map>

namespace {

constexpr double Seconds = 0.6;
// Every source tone's amplitude, as a share of full scale.
constexpr double Level = 0.5;

// The tones of the channels in WAV order (front left, front right, centre, LFE, back left, back right).
const std::vector<double> StereoTones{300, 500};
const std::vector<double> SurroundTones{300, 500, 700, 60, 1100, 1300};

enum class TSource { Wav16, Wav8, Wav24, WavFloat, Wav51, Ogg51, Mp3 };

struct TSourceCase {
    const char* Label;
    TSource Kind;
    int32_t Rate;
    // SoX's options for the sample format of a WAV source.
    std::vector<std::string> Format;
};

const std::vector<TSourceCase> Sources{
    {"Wav16", TSource::Wav16, 44100, {"-b", "16"}},
    {"Wav8", TSource::Wav8, 44100, {"-b", "8"}},
    {"Wav24", TSource::Wav24, 48000, {"-b", "24"}},
    {"WavFloat", TSource::WavFloat, 44100, {"-e", "floating-point", "-b", "32"}},
    {"Wav51", TSource::Wav51, 48000, {"-b", "16"}},
    {"Ogg51", TSource::Ogg51, 44100, {}},
    {"Mp3", TSource::Mp3, 44100, {}},
};

enum class TTarget { WavKeep, WavMono, WavStereo, Mp3, OggKeep, OggMono, OggStereo };

struct TTargetCase {
    const char* Label;
    TTarget Kind;
};

const std::vector<TTargetCase> Targets{
    {"WavKeep", TTarget::WavKeep},     {"WavMono", TTarget::WavMono},
    {"WavStereo", TTarget::WavStereo}, {"Mp3", TTarget::Mp3},
    {"OggKeep", TTarget::OggKeep},     {"OggMono", TTarget::OggMono},
    {"OggStereo", TTarget::OggStereo},
};

using TParam = std::tuple<TSourceCase, TTargetCase>;

// The amplitude of a sine of Frequency in one channel, from a Hann-windowed stretch that leaves out the
// codecs' and filters' lead-in and tail.
double ToneLevel(const TDecodedAudio& Audio, int32_t Channel, double Frequency) {
    const int64_t skip = Audio.SampleRate / 10;
    const int64_t count = Audio.Frames() - 2 * skip;
    if (count <= 0)
        return 0;
    std::complex<double> sum = 0;
    double weights = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / count);
        const double sample =
            Audio.Samples[static_cast<size_t>((skip + i) * Audio.Channels + Channel)] / 32768.0;
        sum += window * sample *
               std::polar(1.0, -2 * M_PI * Frequency * static_cast<double>(i) / Audio.SampleRate);
        weights += window;
    }
    return 2 * std::abs(sum) / weights;
}

// The share of each source channel (WAV order) in each output channel: in place when the count stays, else
// the standard downmix (centre and surrounds at -3 dB, no LFE, scaled so that nothing can clip) or mono
// spread to both sides.
std::vector<std::vector<double>> ExpectedGains(int32_t In, int32_t Out) {
    std::vector<std::vector<double>> gains(static_cast<size_t>(Out), std::vector<double>(In, 0.0));
    if (In == Out) {
        for (int32_t c = 0; c < In; ++c)
            gains[c][c] = 1;
    } else if (In == 1) {
        gains[0][0] = gains[1][0] = 1;
    } else if (In == 2) {
        gains[0] = {0.5, 0.5};
    } else {
        const double side = 1 / (2 + std::sqrt(2.0));
        const double front = std::sqrt(2.0) * side;
        const std::vector<double> left{front, 0, side, 0, side, 0};
        const std::vector<double> right{0, front, side, 0, 0, side};
        if (Out == 2) {
            gains = {left, right};
        } else {
            for (int32_t c = 0; c < In; ++c)
                gains[0][c] = (left[c] + right[c]) / 2;
        }
    }
    return gains;
}

class ChannelsTest : public TJobTest, public ::testing::WithParamInterface<TParam> {
protected:
    std::string MakeSource(const TSourceCase& Source) {
        switch (Source.Kind) {
        case TSource::Ogg51:
            // Vorbis order: front left, centre, front right, back left, back right, LFE.
            return MakeSurroundOgg("source.ogg", 6, Source.Rate, Seconds, {300, 700, 500, 1100, 1300, 60});
        case TSource::Mp3:
            return EncodeMp3("source.mp3", Source.Rate);
        default:
            return SoxWav("source.wav", Source);
        }
    }

    std::string SoxWav(const std::string& Name, const TSourceCase& Source) {
        const std::vector<double>& tones = Source.Kind == TSource::Wav51 ? SurroundTones : StereoTones;
        std::string path = Dir.Path(Name);
        std::vector<std::string> args{
            Sox, "-n", "-r", std::to_string(Source.Rate), "-c", std::to_string(tones.size())};
        args.insert(args.end(), Source.Format.begin(), Source.Format.end());
        args.insert(args.end(), {path, "synth", std::to_string(Seconds)});
        for (const double tone : tones)
            args.insert(args.end(), {"sine", std::to_string(tone)});
        args.insert(args.end(), {"vol", std::to_string(Level)});
        EXPECT_EQ(RunProgram(args), 0);
        return path;
    }

    std::string EncodeMp3(const std::string& Name, int32_t Rate) {
        const auto frames = static_cast<int32_t>(Rate * Seconds);
        std::vector<int16_t> samples;
        for (int32_t i = 0; i < frames; ++i)
            for (const double tone : StereoTones)
                samples.push_back(
                    static_cast<int16_t>(std::lround(Level * 32767 * std::sin(2 * M_PI * tone * i / Rate))));
        TPcmSource source(nullptr, samples, 2, Rate);
        TMP3Out encoder(nullptr);
        encoder.SetMode(TMP3Mode::STEREO);
        encoder.SetInput(&source);
        encoder.SetFileName(Dir.Path(Name));
        encoder.StartOutput();
        EXPECT_TRUE(WaitUntil([&] { return !encoder.Busy(); }));
        return Dir.Path(Name);
    }

    const std::string Sox = FindProgram("sox");
};

TEST_P(ChannelsTest, EveryChannelLandsInItsPlaceAtItsLevelForTheWholeLength) {
    const auto& [source, target] = GetParam();
    const bool wavSource = source.Kind != TSource::Ogg51 && source.Kind != TSource::Mp3;
    if (wavSource && Sox.empty())
        GTEST_SKIP() << "SoX makes the WAV sources";
    const bool surround = source.Kind == TSource::Wav51 || source.Kind == TSource::Ogg51;
    const std::vector<double>& tones = surround ? SurroundTones : StereoTones;
    const auto inChannels = static_cast<int32_t>(tones.size());

    switch (target.Kind) {
    case TTarget::WavKeep:
        break;
    case TTarget::WavMono:
        Form->RadioButton7.Click();
        break;
    case TTarget::WavStereo:
        Form->RadioButton8.Click();
        break;
    case TTarget::Mp3:
        Form->Mp3FormatRadio.Click();
        break;
    case TTarget::OggKeep:
        Form->OggFormatRadio.Click();
        break;
    case TTarget::OggMono:
        Form->OggFormatRadio.Click();
        Form->OggMonoRadio.Click();
        break;
    case TTarget::OggStereo:
        Form->OggFormatRadio.Click();
        Form->OggStereoRadio.Click();
        break;
    }
    AddRow(MakeSource(source), "out");
    Convert();
    ASSERT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;

    TDecodedAudio out;
    int32_t outRate = source.Rate;
    int32_t outChannels = inChannels;
    switch (target.Kind) {
    case TTarget::WavKeep:
    case TTarget::WavMono:
    case TTarget::WavStereo:
        out = ReadWavFile(Out("out.wav"));
        outRate = 44100;
        outChannels = target.Kind == TTarget::WavMono     ? 1
                      : target.Kind == TTarget::WavStereo ? 2
                                                          : inChannels;
        break;
    case TTarget::Mp3:
        out = DecodeMp3File(Out("out.mp3"));
        outRate = wavSource ? 44100 : source.Rate;
        outChannels = 2;
        break;
    default:
        out = ReadOggFile(Out("out.ogg"));
        outChannels = target.Kind == TTarget::OggMono     ? 1
                      : target.Kind == TTarget::OggStereo ? 2
                                                          : inChannels;
        break;
    }
    ASSERT_EQ(out.Channels, outChannels);
    EXPECT_EQ(out.SampleRate, outRate);
    // "Keep as it is" keeps an 8-bit source's sample size through the channel converter's 16 bits; wider
    // sources reach the pipeline as 16-bit samples.
    if (target.Kind <= TTarget::WavStereo) {
        EXPECT_EQ(out.BitsPerSample, source.Kind == TSource::Wav8 ? 8 : 16);
    }
    // Each MP3 encoding adds its encoder's delay and the padding of its last frame.
    const int32_t mp3Passes = (source.Kind == TSource::Mp3) + (target.Kind == TTarget::Mp3);
    const double frames = Seconds * outRate;
    EXPECT_NEAR(static_cast<double>(out.Frames()), frames, frames * 0.01 + 300 + 2400 * mp3Passes);
    if (surround && target.Kind == TTarget::WavKeep) {
        TWaveIn reader(nullptr);
        reader.SetFileName(Out("out.wav"));
        EXPECT_EQ(reader.ChannelMask(), 0x3Fu); // front pair, centre, LFE, back pair
    }

    const std::vector<std::vector<double>> gains = ExpectedGains(inChannels, outChannels);
    for (int32_t o = 0; o < outChannels; ++o)
        for (int32_t s = 0; s < inChannels; ++s) {
            const double level = ToneLevel(out, o, tones[s]);
            const double expected = Level * gains[o][s];
            // Vorbis codes the LFE channel coarsely: its level may be far off, never its place.
            const double tolerance = surround && s == 3 ? 0.6 : 0.15;
            if (expected == 0) {
                EXPECT_LT(level, 0.03 * Level) << "tone " << tones[s] << " Hz in channel " << o;
            } else {
                EXPECT_NEAR(level, expected, tolerance * expected)
                    << "tone " << tones[s] << " Hz in channel " << o;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(EverySourceToEveryTarget, ChannelsTest,
                         ::testing::Combine(::testing::ValuesIn(Sources), ::testing::ValuesIn(Targets)),
                         [](const auto& Info) {
                             return std::string(std::get<0>(Info.param).Label) + "To" +
                                    std::get<1>(Info.param).Label;
                         });

} // namespace
