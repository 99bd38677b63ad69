#include "app/route_plan.h"

#include <algorithm>

namespace {

int32_t ChosenChannels(TChannelChoice Choice, int32_t Channels) {
    switch (Choice) {
    case TChannelChoice::Mono:
        return 1;
    case TChannelChoice::Stereo:
        return 2;
    default:
        return Channels;
    }
}

// Channels and Rate (0: kept) as asked, then Bits (Float: 32-bit float); WidenFirst makes 16-bit data
// before anything else. Samples wider than 16 bits pass only to an output that takes them as they are.
// Measures puts the meter ahead of every converter, behind the source's own reduction alone.
std::vector<TPlannedConverter> Chain(const TSignal& Input, int32_t Channels, int32_t Rate, int32_t Bits,
                                     bool Float, bool WidenFirst, bool Measures) {
    std::vector<TPlannedConverter> chain;
    const bool resamples = Rate != 0 && Rate != Input.SampleRate;
    int32_t bits = Input.BitsPerSample;
    bool isFloat = Input.Float;
    if ((bits > 16 || isFloat) &&
        (Channels != Input.Channels || resamples || Bits != bits || Float != isFloat)) {
        chain.push_back({TConverterKind::Reduce, 16});
        bits = 16;
        isFloat = false;
    }
    if (Measures)
        chain.push_back({TConverterKind::Measure});
    // The rate and channel converters take 16-bit data only.
    const auto widen = [&] {
        if (bits != 16) {
            chain.push_back({TConverterKind::Widen, 16});
            bits = 16;
        }
    };
    if (WidenFirst && Bits == 16)
        widen();
    if (Channels < Input.Channels) {
        widen();
        chain.push_back({TConverterKind::Remix, Channels});
    }
    if (resamples) {
        widen();
        chain.push_back({TConverterKind::Resample, Rate});
    }
    if (Channels > Input.Channels) {
        widen();
        chain.push_back({TConverterKind::Remix, Channels});
    }
    if (Bits != bits || Float != isFloat)
        chain.push_back({TConverterKind::Resize, Bits, Float});
    return chain;
}

} // namespace

bool AdjustsVolume(const TTargetPlanning& Target, const TConversionSettings& Settings) {
    return Settings.Normalize && !Target.Lossless && !Target.UsesWavPage;
}

namespace {

// The chain a stage's rule lays, the meter first where Measures says so.
std::vector<TPlannedConverter> RuleChain(TChainRule Rule, const TSignal& Input, const TTargetPlanning& Target,
                                         const TConversionSettings& Settings, bool Measures) {
    switch (Rule) {
    case TChainRule::WavPage: {
        const int32_t channels = ChosenChannels(Settings.WavChannels, Input.Channels);
        const bool resamples = Settings.WavRate != 0 && Settings.WavRate != Input.SampleRate;
        // "Keep as it is" keeps the source's size, but 8 bits only where the rate converter did not make
        // 16-bit samples of them.
        int32_t bits = resamples && Input.BitsPerSample < 16 ? 16 : Input.BitsPerSample;
        bool isFloat = Input.Float;
        if (Settings.WavBits == TSizeChoice::Sixteen || Settings.WavCodes16Bit)
            bits = 16;
        else if (Settings.WavBits == TSizeChoice::Eight)
            bits = 8;
        else if (Settings.WavBits == TSizeChoice::TwentyFour)
            bits = 24;
        if (bits != Input.BitsPerSample)
            isFloat = false;
        return Chain(Input, channels, Settings.WavRate, bits, isFloat, false, Measures);
    }
    case TChainRule::Staged:
        return Chain(Input, 2, Target.StagedRate, 16, false, false, Measures);
    case TChainRule::Encoder: {
        int32_t channels = ChosenChannels(Settings.TargetChannels, Input.Channels);
        // More channels than the output takes are mixed down to what the channel converter makes.
        if (!Target.Accepted.TakesChannels(channels) && Target.Accepted.MaxChannels >= 1)
            channels = std::min(Target.Accepted.MaxChannels, 2);
        // A rate the output does not take is converted to the nearest one it does; an encoder takes float
        // samples as 16-bit ones.
        const int32_t rate = Target.Accepted.NearestRate(Input.SampleRate);
        // The gain of an adjusted volume works on 16-bit data.
        const bool takesSize = channels == Input.Channels && rate == Input.SampleRate && !Input.Float &&
                               Target.Accepted.TakesBits(Input.BitsPerSample) &&
                               !AdjustsVolume(Target, Settings);
        return Chain(Input, channels, rate, takesSize ? Input.BitsPerSample : 16, false, true, Measures);
    }
    default:
        return {};
    }
}

} // namespace

std::vector<TPlannedConverter> PlanChain(TChainRule Rule, const TSignal& Input, const TTargetPlanning& Target,
                                         const TConversionSettings& Settings, bool Measures, bool Adjusts) {
    if (!AdjustsVolume(Target, Settings))
        return RuleChain(Rule, Input, Target, Settings, Measures);
    // Both passes measure what the encoder gets: the first without the gain, the second with it.
    std::vector<TPlannedConverter> chain = RuleChain(Rule, Input, Target, Settings, false);
    if (Adjusts)
        chain.push_back({TConverterKind::Gain});
    if (Measures)
        chain.push_back({TConverterKind::Measure});
    return chain;
}

TRoutePlan PlanRoute(const TPlanSource& Source, const TTargetPlanning& Target,
                     const TConversionSettings& Settings) {
    TRoutePlan plan;
    TSignal signal = Source.Signal;
    bool fromStaging = false;
    const bool adjusts = AdjustsVolume(Target, Settings);
    // For ReplayGain alone, the first stage with converters measures, once.
    bool measure = Settings.MeasureLoudness && !adjusts;
    const auto add = [&](TStageRunner Runner, bool ToStaging, TChainRule Rule) {
        const bool measures = measure && Rule != TChainRule::None;
        measure = measure && !measures;
        plan.Stages.push_back({Runner, fromStaging, ToStaging, Rule, measures, false,
                               PlanChain(Rule, signal, Target, Settings, measures)});
    };
    // An adjusted volume: the first pass reads what the target stage reads, into nothing.
    const auto addTarget = [&](TChainRule Rule) {
        if (adjusts) {
            plan.Stages.push_back({TStageRunner::Discard, fromStaging, false, Rule, true, false,
                                   PlanChain(Rule, signal, Target, Settings, true)});
            const bool measures = Settings.MeasureLoudness;
            plan.Stages.push_back({TStageRunner::Target, fromStaging, false, Rule, measures, true,
                                   PlanChain(Rule, signal, Target, Settings, measures, true)});
            return;
        }
        add(TStageRunner::Target, false, Rule);
    };
    if (Source.Decoded) {
        // The decoder writes 16-bit PCM itself: straight into the output when nothing is to be converted.
        if (Target.UsesWavPage && Settings.WavBits == TSizeChoice::Keep &&
            Settings.WavChannels == TChannelChoice::Keep &&
            (Settings.WavRate == 0 || Settings.WavRate == signal.SampleRate) && Settings.WavPcm &&
            !Settings.MeasureLoudness) {
            add(TStageRunner::Decoder, false, TChainRule::None);
            return plan;
        }
        add(TStageRunner::Decoder, true, TChainRule::None);
        fromStaging = true;
        signal.BitsPerSample = 16;
    }
    if (Target.UsesWavPage) {
        add(TStageRunner::Target, false, TChainRule::WavPage);
        return plan;
    }
    if (Target.StagedRate != 0 && Source.Wav &&
        (signal.SampleRate != Target.StagedRate || signal.Channels != 2)) {
        add(TStageRunner::StagingWriter, true, TChainRule::Staged);
        fromStaging = true;
        signal = {Target.StagedRate, 2, 16, 0};
        addTarget(TChainRule::None);
        return plan;
    }
    addTarget(TChainRule::Encoder);
    return plan;
}
