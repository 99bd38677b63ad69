// The planned routes, without components: which stages a row gets and which converters each stage puts
// between its input and its output.
#include "app/route_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TChain = std::vector<TPlannedConverter>;
constexpr TConverterKind Widen = TConverterKind::Widen;
constexpr TConverterKind Remix = TConverterKind::Remix;
constexpr TConverterKind Resample = TConverterKind::Resample;
constexpr TConverterKind Resize = TConverterKind::Resize;
constexpr TConverterKind Reduce = TConverterKind::Reduce;
constexpr TConverterKind Measure = TConverterKind::Measure;

const TTargetPlanning WavTarget{true, 0, {}};
const TTargetPlanning Mp3Target{false, 44100, {{16}, 2, "takes mono or stereo."}};
const TTargetPlanning FlacTarget{false, 0, {{8, 16}, 8, "takes 8 or 16 bits"}};
const TTargetPlanning OpusTarget{false, 0, {{16}, 8, "takes 16 bits"}};

// Outputs that declare the rates they take: a bounded range and a list.
TTargetPlanning WithRates(TTargetPlanning Target, int32_t MinRate, int32_t MaxRate,
                          std::vector<int32_t> Rates) {
    Target.Accepted.MinRate = MinRate;
    Target.Accepted.MaxRate = MaxRate;
    Target.Accepted.Rates = std::move(Rates);
    return Target;
}
const TTargetPlanning BoundedOpusTarget = WithRates(OpusTarget, 8000, 768000, {});
const TTargetPlanning M4aTarget = WithRates(OpusTarget, 0, 0, {96000, 48000, 44100, 8000, 7350});

TSignal Signal(int32_t Rate, int32_t Channels, int32_t Bits, bool Float = false) {
    return {Rate, Channels, Bits, 0, Float};
}

struct TStageShape {
    TStageRunner Runner;
    bool FromStaging;
    bool ToStaging;
    TChain Converters;
};

struct TPlanCase {
    const char* Label;
    TPlanSource Source;
    TTargetPlanning Target;
    TConversionSettings Settings;
    std::vector<TStageShape> Stages;
};

TConversionSettings Settings(TChannelChoice WavChannels = TChannelChoice::Keep,
                             TChannelChoice TargetChannels = TChannelChoice::Keep, int32_t WavRate = 44100) {
    TConversionSettings settings;
    settings.WavChannels = WavChannels;
    settings.TargetChannels = TargetChannels;
    settings.WavRate = WavRate;
    return settings;
}

class RoutePlanTest : public ::testing::TestWithParam<TPlanCase> {};

TEST_P(RoutePlanTest, StagesAndConvertersInOrder) {
    const TPlanCase& c = GetParam();
    const TRoutePlan plan = PlanRoute(c.Source, c.Target, c.Settings);
    ASSERT_EQ(plan.Stages.size(), c.Stages.size());
    for (size_t i = 0; i < c.Stages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.Stages[i].Runner, c.Stages[i].Runner);
        EXPECT_EQ(plan.Stages[i].FromStaging, c.Stages[i].FromStaging);
        EXPECT_EQ(plan.Stages[i].ToStaging, c.Stages[i].ToStaging);
        EXPECT_EQ(plan.Stages[i].Converters, c.Stages[i].Converters);
    }
}

constexpr TStageRunner Decoder = TStageRunner::Decoder;
constexpr TStageRunner Writer = TStageRunner::StagingWriter;
constexpr TStageRunner Target = TStageRunner::Target;

INSTANTIATE_TEST_SUITE_P(
    Routes, RoutePlanTest,
    ::testing::Values(
        // The decoder writes the output itself when nothing is to be converted; else it stages first.
        TPlanCase{"Mp3ToWavAsDecoded",
                  {Signal(44100, 2, 16), true, false},
                  WavTarget,
                  Settings(),
                  {{Decoder, false, false, {}}}},
        TPlanCase{"Mp3ToMonoWav",
                  {Signal(44100, 2, 16), true, false},
                  WavTarget,
                  Settings(TChannelChoice::Mono),
                  {{Decoder, false, true, {}}, {Target, true, false, {{Remix, 1}}}}},
        TPlanCase{"Mp3At32000ToWav",
                  {Signal(32000, 1, 16), true, false},
                  WavTarget,
                  Settings(),
                  {{Decoder, false, true, {}}, {Target, true, false, {{Resample, 44100}}}}},
        // Fewer channels before the rate converter, more after it.
        TPlanCase{"StereoToMonoResampled",
                  {Signal(22050, 2, 16), false, true},
                  WavTarget,
                  Settings(TChannelChoice::Mono),
                  {{Target, false, false, {{Remix, 1}, {Resample, 44100}}}}},
        TPlanCase{"MonoToStereoResampled",
                  {Signal(22050, 1, 16), false, true},
                  WavTarget,
                  Settings(TChannelChoice::Stereo),
                  {{Target, false, false, {{Resample, 44100}, {Remix, 2}}}}},
        // "Keep as it is" keeps 8 bits through the channel converter's 16.
        TPlanCase{"EightBitMonoToStereo",
                  {Signal(44100, 1, 8), false, true},
                  WavTarget,
                  Settings(TChannelChoice::Stereo),
                  {{Target, false, false, {{Widen, 16}, {Remix, 2}, {Resize, 8}}}}},
        // The MP3 target stages WAV sources of another rate or channel count as 44100 Hz stereo.
        TPlanCase{
            "MonoWav22050ToMp3",
            {Signal(22050, 1, 8), false, true},
            Mp3Target,
            Settings(TChannelChoice::Keep, TChannelChoice::Stereo),
            {{Writer, false, true, {{Widen, 16}, {Resample, 44100}, {Remix, 2}}}, {Target, true, false, {}}}},
        TPlanCase{"EightBitWavToMp3",
                  {Signal(44100, 2, 8), false, true},
                  Mp3Target,
                  Settings(TChannelChoice::Keep, TChannelChoice::Stereo),
                  {{Target, false, false, {{Widen, 16}}}}},
        // Other sources reach the encoder at their own rate, as stereo.
        TPlanCase{"SurroundOggToMp3",
                  {Signal(48000, 6, 16), false, false},
                  Mp3Target,
                  Settings(TChannelChoice::Keep, TChannelChoice::Stereo),
                  {{Target, false, false, {{Remix, 2}}}}},
        TPlanCase{"Mp3ToMp3",
                  {Signal(22050, 1, 16), true, false},
                  Mp3Target,
                  Settings(TChannelChoice::Keep, TChannelChoice::Stereo),
                  {{Decoder, false, true, {}}, {Target, true, false, {{Remix, 2}}}}},
        // An encoder that takes 8 bits gets them unless a channel change widens them.
        TPlanCase{"EightBitToFlac",
                  {Signal(44100, 2, 8), false, true},
                  FlacTarget,
                  Settings(),
                  {{Target, false, false, {}}}},
        TPlanCase{"EightBitToMonoFlac",
                  {Signal(44100, 2, 8), false, true},
                  FlacTarget,
                  Settings(TChannelChoice::Keep, TChannelChoice::Mono),
                  {{Target, false, false, {{Widen, 16}, {Remix, 1}}}}},
        // More channels than the output takes are mixed down.
        TPlanCase{"NineChannelsToOpus",
                  {Signal(48000, 9, 16), false, false},
                  OpusTarget,
                  Settings(),
                  {{Target, false, false, {{Remix, 2}}}}},
        TPlanCase{"EightBitToOpus",
                  {Signal(44100, 2, 8), false, true},
                  OpusTarget,
                  Settings(),
                  {{Target, false, false, {{Widen, 16}}}}},
        // A rate the output does not take goes to the nearest one it does, after a mixdown and widening.
        TPlanCase{"Wav4000ToOpus",
                  {Signal(4000, 1, 16), false, true},
                  BoundedOpusTarget,
                  Settings(),
                  {{Target, false, false, {{Resample, 8000}}}}},
        TPlanCase{"EightBit50HzStereoToMonoOpus",
                  {Signal(50, 2, 8), false, true},
                  BoundedOpusTarget,
                  Settings(TChannelChoice::Keep, TChannelChoice::Mono),
                  {{Target, false, false, {{Widen, 16}, {Remix, 1}, {Resample, 8000}}}}},
        TPlanCase{"TakenRateToM4aKept",
                  {Signal(44100, 2, 16), false, false},
                  M4aTarget,
                  Settings(),
                  {{Target, false, false, {}}}},
        TPlanCase{"Mp3At32000ToM4a",
                  {Signal(32000, 2, 16), true, false},
                  M4aTarget,
                  Settings(),
                  {{Decoder, false, true, {}}, {Target, true, false, {{Resample, 44100}}}}},
        TPlanCase{"MonoOggAt4000ToStereoM4a",
                  {Signal(4000, 1, 16), false, false},
                  M4aTarget,
                  Settings(TChannelChoice::Keep, TChannelChoice::Stereo),
                  {{Target, false, false, {{Resample, 7350}, {Remix, 2}}}}},
        TPlanCase{"HalfwayBetweenTwoRatesTakesTheHigher",
                  {Signal(46050, 2, 16), false, false},
                  M4aTarget,
                  Settings(),
                  {{Target, false, false, {{Resample, 48000}}}}}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST(RoutePlan, WavPageSampleSizeFollowsTheStageThatReachesIt) {
    struct TCase {
        TSizeChoice Bits;
        bool Codes16Bit;
        TSignal Input;
        TChain Expected;
    };
    for (const TCase& c : {
             TCase{TSizeChoice::Keep, false, Signal(44100, 2, 8), {}},
             TCase{TSizeChoice::Eight, false, Signal(44100, 2, 16), {{Resize, 8}}},
             TCase{TSizeChoice::Sixteen, false, Signal(44100, 2, 8), {{Resize, 16}}},
             // The rate converter delivers 16 bits, which "Keep as it is" then keeps.
             TCase{TSizeChoice::Keep, false, Signal(22050, 1, 8), {{Widen, 16}, {Resample, 44100}}},
             TCase{TSizeChoice::Eight,
                   false,
                   Signal(22050, 1, 8),
                   {{Widen, 16}, {Resample, 44100}, {Resize, 8}}},
             // IMA ADPCM codes 16-bit samples whatever the page says.
             TCase{TSizeChoice::Eight, true, Signal(44100, 1, 8), {{Resize, 16}}},
         }) {
        TConversionSettings settings;
        settings.WavBits = c.Bits;
        settings.WavCodes16Bit = c.Codes16Bit;
        EXPECT_EQ(PlanChain(TChainRule::WavPage, c.Input, WavTarget, settings), c.Expected)
            << static_cast<int>(c.Bits) << " " << c.Input.BitsPerSample << " bits at " << c.Input.SampleRate;
    }
}

// The meter sees the source's own rate and channels once: first in the first stage with converters, and a
// decoder that would write the output itself stages its audio so that the meter can read it.
TEST(RoutePlan, MeasuredRowsMeterTheSourceOnceBeforeAnythingChangesIt) {
    TConversionSettings measured = Settings(TChannelChoice::Keep, TChannelChoice::Stereo);
    measured.MeasureLoudness = true;
    const std::vector<TPlanCase> cases{
        {"Mp3ToWav",
         {Signal(44100, 2, 16), true, false},
         WavTarget,
         measured,
         {{Decoder, false, true, {}}, {Target, true, false, {{Measure}}}}},
        {"MonoWav22050ToMp3",
         {Signal(22050, 1, 8), false, true},
         Mp3Target,
         measured,
         {{Writer, false, true, {{Measure}, {Widen, 16}, {Resample, 44100}, {Remix, 2}}},
          {Target, true, false, {}}}},
        {"SurroundOggToMp3",
         {Signal(48000, 6, 16), false, false},
         Mp3Target,
         measured,
         {{Target, false, false, {{Measure}, {Remix, 2}}}}},
        {"Mp3ToMp3",
         {Signal(22050, 1, 16), true, false},
         Mp3Target,
         measured,
         {{Decoder, false, true, {}}, {Target, true, false, {{Measure}, {Remix, 2}}}}},
        // The source's own reduction comes first: the meter reads what the converters read.
        {"TwentyFourBitToMp3",
         {Signal(48000, 2, 24), false, true},
         Mp3Target,
         measured,
         {{Writer, false, true, {{Reduce, 16}, {Measure}, {Resample, 44100}}}, {Target, true, false, {}}}},
        {"TwentyFourBitToFlac",
         {Signal(96000, 2, 24), false, true},
         TTargetPlanning{false, 0, {{16, 24}, 8, ""}},
         measured,
         {{Target, false, false, {{Measure}}}}},
    };
    for (const TPlanCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const TRoutePlan plan = PlanRoute(c.Source, c.Target, c.Settings);
        ASSERT_EQ(plan.Stages.size(), c.Stages.size());
        int32_t measuring = 0;
        for (size_t i = 0; i < c.Stages.size(); ++i) {
            EXPECT_EQ(plan.Stages[i].Runner, c.Stages[i].Runner) << i;
            EXPECT_EQ(plan.Stages[i].ToStaging, c.Stages[i].ToStaging) << i;
            EXPECT_EQ(plan.Stages[i].Converters, c.Stages[i].Converters) << i;
            // The stage plans its chain again from the flag when it starts.
            const std::vector<TPlannedConverter>& chain = plan.Stages[i].Converters;
            EXPECT_EQ(plan.Stages[i].Measures,
                      std::any_of(chain.begin(), chain.end(),
                                  [](const TPlannedConverter& C) { return C.Kind == Measure; }))
                << i;
            measuring += plan.Stages[i].Measures ? 1 : 0;
        }
        EXPECT_EQ(measuring, 1);
    }
}

// An adjusted volume reads the source twice: the first pass lays the target stage's chain and measures its
// end into nothing, the second puts the gain there (and the ReplayGain meter after it), on 16-bit data.
// Off, or for a lossless target, the row is read once.
TEST(RoutePlan, AdjustedVolumeMeasuresWhatTheEncoderGetsInAFirstPass) {
    constexpr TStageRunner Discard = TStageRunner::Discard;
    constexpr TConverterKind Gain = TConverterKind::Gain;
    TConversionSettings adjusted = Settings();
    adjusted.Normalize = true;
    TConversionSettings tagged = adjusted;
    tagged.MeasureLoudness = true;
    const TTargetPlanning lossyWide{false, 0, {{16, 24}, 8, ""}};
    const TTargetPlanning lossless{false, 0, {{16, 24}, 8, ""}, true};
    const std::vector<TPlanCase> cases{
        {"WavToOpus",
         {Signal(44100, 2, 16), false, true},
         OpusTarget,
         adjusted,
         {{Discard, false, false, {{Measure}}}, {Target, false, false, {{Gain}}}}},
        {"WavToOpusWithReplayGain",
         {Signal(44100, 2, 16), false, true},
         OpusTarget,
         tagged,
         {{Discard, false, false, {{Measure}}}, {Target, false, false, {{Gain}, {Measure}}}}},
        {"Mp3ToMp3",
         {Signal(44100, 2, 16), true, false},
         Mp3Target,
         adjusted,
         {{Decoder, false, true, {}}, {Discard, true, false, {{Measure}}}, {Target, true, false, {{Gain}}}}},
        // Both passes read the staging: the meter sees what the encoder gets.
        {"StagedWavToMp3",
         {Signal(22050, 1, 8), false, true},
         Mp3Target,
         adjusted,
         {{Writer, false, true, {{Widen, 16}, {Resample, 44100}, {Remix, 2}}},
          {Discard, true, false, {{Measure}}},
          {Target, true, false, {{Gain}}}}},
        // An output that takes 24 bits gets 16 where the gain works.
        {"TwentyFourBitToLossy",
         {Signal(48000, 2, 24), false, true},
         lossyWide,
         adjusted,
         {{Discard, false, false, {{Reduce, 16}, {Measure}}},
          {Target, false, false, {{Reduce, 16}, {Gain}}}}},
        {"FloatToOpus",
         {Signal(48000, 2, 32, true), false, true},
         OpusTarget,
         adjusted,
         {{Discard, false, false, {{Reduce, 16}, {Measure}}},
          {Target, false, false, {{Reduce, 16}, {Gain}}}}},
        {"LosslessIgnoresIt",
         {Signal(96000, 2, 24), false, true},
         lossless,
         adjusted,
         {{Target, false, false, {}}}},
        {"WavPageIgnoresIt",
         {Signal(44100, 2, 16), true, false},
         WavTarget,
         adjusted,
         {{Decoder, false, false, {}}}},
        {"OffDecodesOnce",
         {Signal(44100, 2, 16), true, false},
         Mp3Target,
         Settings(),
         {{Decoder, false, true, {}}, {Target, true, false, {}}}},
    };
    for (const TPlanCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const TRoutePlan plan = PlanRoute(c.Source, c.Target, c.Settings);
        ASSERT_EQ(plan.Stages.size(), c.Stages.size());
        for (size_t i = 0; i < c.Stages.size(); ++i) {
            EXPECT_EQ(plan.Stages[i].Runner, c.Stages[i].Runner) << i;
            EXPECT_EQ(plan.Stages[i].FromStaging, c.Stages[i].FromStaging) << i;
            EXPECT_EQ(plan.Stages[i].ToStaging, c.Stages[i].ToStaging) << i;
            EXPECT_EQ(plan.Stages[i].Converters, c.Stages[i].Converters) << i;
            // The stage plans its chain again from its flags when it starts (every staging here is 16-bit
            // stereo at 44100 Hz).
            const TSignal input = plan.Stages[i].FromStaging ? Signal(44100, 2, 16) : c.Source.Signal;
            EXPECT_EQ(PlanChain(plan.Stages[i].Rule, input, c.Target, c.Settings, plan.Stages[i].Measures,
                                plan.Stages[i].Adjusts),
                      c.Stages[i].Converters)
                << i;
        }
    }
}

// Samples wider than 16 bits, and float ones, pass as they are stored only where nothing converts them;
// else the source reduces them to 16 bits first (with dither), and "Keep as it is" widens the result back.
TEST(RoutePlan, WideSamplesAreKeptOrReducedAtTheSource) {
    const TTargetPlanning flac{false, 0, {{8, 16, 24, 32}, 8, "takes 8 to 32 bits"}};
    struct TCase {
        const char* Label;
        TChainRule Rule;
        TTargetPlanning Target;
        TSizeChoice Bits;
        int32_t WavRate;
        TSignal Input;
        TChain Expected;
    };
    for (const TCase& c : {
             TCase{"24-bit kept",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Keep,
                   0,
                   Signal(96000, 2, 24),
                   {}},
             TCase{"float kept",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Keep,
                   48000,
                   Signal(48000, 2, 32, true),
                   {}},
             TCase{"24 through the rate converter",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Keep,
                   44100,
                   Signal(48000, 2, 24),
                   {{Reduce, 16}, {Resample, 44100}, {Resize, 24}}},
             TCase{"float through the rate converter",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Keep,
                   44100,
                   Signal(48000, 2, 32, true),
                   {{Reduce, 16}, {Resample, 44100}, {Resize, 32, true}}},
             TCase{"float to 24",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::TwentyFour,
                   0,
                   Signal(48000, 2, 32, true),
                   {{Reduce, 16}, {Resize, 24}}},
             TCase{"32 to 16",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Sixteen,
                   0,
                   Signal(44100, 2, 32),
                   {{Reduce, 16}}},
             TCase{"24 to 8",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::Eight,
                   0,
                   Signal(44100, 2, 24),
                   {{Reduce, 16}, {Resize, 8}}},
             TCase{"16 to 24",
                   TChainRule::WavPage,
                   WavTarget,
                   TSizeChoice::TwentyFour,
                   0,
                   Signal(44100, 1, 16),
                   {{Resize, 24}}},
             TCase{"24-bit FLAC kept",
                   TChainRule::Encoder,
                   flac,
                   TSizeChoice::Keep,
                   0,
                   Signal(96000, 2, 24),
                   {}},
             // An encoder takes float samples as 16-bit ones.
             TCase{"float to FLAC",
                   TChainRule::Encoder,
                   flac,
                   TSizeChoice::Keep,
                   0,
                   Signal(48000, 2, 32, true),
                   {{Reduce, 16}}},
             TCase{"24-bit to MP3",
                   TChainRule::Encoder,
                   Mp3Target,
                   TSizeChoice::Keep,
                   0,
                   Signal(48000, 2, 24),
                   {{Reduce, 16}}},
             TCase{"24-bit staged for MP3",
                   TChainRule::Staged,
                   Mp3Target,
                   TSizeChoice::Keep,
                   0,
                   Signal(48000, 2, 24),
                   {{Reduce, 16}, {Resample, 44100}}},
         }) {
        TConversionSettings settings;
        settings.WavBits = c.Bits;
        settings.WavRate = c.WavRate;
        EXPECT_EQ(PlanChain(c.Rule, c.Input, c.Target, settings), c.Expected) << c.Label;
    }
}

// "Keep as it is" for the rate: an MP3 decoded at its own rate is written as it is decoded.
TEST(RoutePlan, KeptRateNeedsNoRateConverter) {
    TConversionSettings settings;
    settings.WavRate = 0;
    const TRoutePlan plan = PlanRoute({Signal(32000, 2, 16), true, false}, WavTarget, settings);
    ASSERT_EQ(plan.Stages.size(), 1u);
    EXPECT_FALSE(plan.Stages[0].ToStaging);
    EXPECT_TRUE(PlanChain(TChainRule::WavPage, Signal(22050, 1, 8), WavTarget, settings).empty());
}

} // namespace
