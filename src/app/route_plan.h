// The planned route of one row: from the source's signal, what its target takes and the settings read once
// when the row starts, the stages in order and the converters each puts between its input and its output.
// Pure: nothing here touches a component; the engine wires a plan onto its components.
#pragma once

#include "pipeline/audio_output.h"

#include <cstdint>
#include <vector>

struct TSignal {
    int32_t SampleRate = 0;
    int32_t Channels = 0;
    int32_t BitsPerSample = 0;
    uint32_t ChannelMask = 0;
    // 32-bit IEEE float rather than integer PCM.
    bool Float = false;
    bool operator==(const TSignal&) const = default;
};

enum class TChannelChoice { Keep, Mono, Stereo };
enum class TSizeChoice { Keep, Eight, Sixteen, TwentyFour };

// The settings a route reads, taken from the option pages once when its row starts.
struct TConversionSettings {
    // "Wav settings"
    TSizeChoice WavBits = TSizeChoice::Keep;
    TChannelChoice WavChannels = TChannelChoice::Keep;
    // 0: the source's own.
    int32_t WavRate = 44100;
    bool WavPcm = true;
    // IMA ADPCM codes 16-bit samples.
    bool WavCodes16Bit = false;
    // The "Channels" group of the target's own page.
    TChannelChoice TargetChannels = TChannelChoice::Keep;
    // "ReplayGain" is on: the source's audio is measured on its way, before anything changes it.
    bool MeasureLoudness = false;
    // "Adjust volume" is on: a first pass measures what the encoder is to get, the second changes its volume
    // just before the encoder (and measures there for ReplayGain). Lossless targets ignore it.
    bool Normalize = false;
};

// What the plan needs to know of a target.
struct TTargetPlanning {
    // The WAV page's rules decide the chain, and a decoded source may be written as it is decoded.
    bool UsesWavPage = false;
    // WAV sources at another rate or channel count are first staged as 16-bit stereo PCM at this rate; 0:
    // none.
    int32_t StagedRate = 0;
    TAcceptedInput Accepted;
    // Its files keep every sample as it came: their volume is never adjusted.
    bool Lossless = false;
};

// What the plan needs to know of a source.
struct TPlanSource {
    // As its header announces it (zeros where nothing is known yet).
    TSignal Signal;
    // Decoded into a staging stream (or straight into the output) rather than read by a file reader.
    bool Decoded = false;
    bool Wav = false;
};

// The converters in the order data passes them; each is one component of the engine.
enum class TConverterKind {
    // The source itself hands out 16-bit samples of its wider ones, with dither, ahead of converters that
    // take 16-bit data only or a narrower output (no component: the source's KeepSampleSize off).
    Reduce,
    // The loudness meter (LoudnessMeter1), ahead of every converter: it measures the source's own rate and
    // channels.
    Measure,
    // 8 to 16 bits, ahead of converters that take 16-bit data only (SampleConverter1).
    Widen,
    // To Value channels (MSConverter1).
    Remix,
    // To Value Hz (RateConverter1).
    Resample,
    // The sample size the output is to get, changed at the end (SampleConverter2); Float: 32-bit float.
    Resize,
    // The volume changed by the gain the first pass measured (GainConverter1), on the 16-bit data the
    // encoder gets.
    Gain,
};
struct TPlannedConverter {
    TConverterKind Kind;
    int32_t Value = 0;
    bool Float = false;
    bool operator==(const TPlannedConverter&) const = default;
};

// How a stage's converters are decided once its input's real signal is known.
enum class TChainRule {
    None,
    // The WAV page's sample size, channels and rate.
    WavPage,
    // 16-bit stereo PCM at the target's StagedRate.
    Staged,
    // The target page's channels; 16 bits unless the output takes the size that reaches it.
    Encoder,
};

enum class TStageRunner {
    // The MP3 decoder.
    Decoder,
    // The WAV writer making the staging stream for the target.
    StagingWriter,
    // The target's output.
    Target,
    // The first pass of an adjusted volume: the chain the target stage lays, measured at its end, into
    // nothing (DiscardOut1).
    Discard,
};

struct TPlannedStage {
    TStageRunner Runner = TStageRunner::Target;
    // Reads the staging stream the stage before wrote, else the row's own file.
    bool FromStaging = false;
    // Writes the staging stream, else the row's output.
    bool ToStaging = false;
    TChainRule Rule = TChainRule::None;
    // Its chain holds the loudness meter: first, on the first stage with converters when the row is measured
    // for ReplayGain; last, on both passes of an adjusted volume.
    bool Measures = false;
    // Its chain ends with the gain of an adjusted volume (ahead of the meter when it measures too).
    bool Adjusts = false;
    // As planned for the announced signal; the stage plans again from the signal it finds when it starts.
    std::vector<TPlannedConverter> Converters;
};

struct TRoutePlan {
    std::vector<TPlannedStage> Stages;
};

// The stages of a row's route.
TRoutePlan PlanRoute(const TPlanSource& Source, const TTargetPlanning& Target,
                     const TConversionSettings& Settings);

// Whether the volume of a row with these settings is adjusted: "Adjust volume" on and a lossy target.
bool AdjustsVolume(const TTargetPlanning& Target, const TConversionSettings& Settings);

// The converters of a stage whose input has the signal Input (a source's samples as they are stored, which
// a Reduce first makes 16-bit where the chain needs it). Fewer channels are made before the rate
// converter (which then filters fewer), more after it. Measures puts the loudness meter first, or last
// where the volume is adjusted; Adjusts ends the chain with the gain (see TPlannedStage).
std::vector<TPlannedConverter> PlanChain(TChainRule Rule, const TSignal& Input, const TTargetPlanning& Target,
                                         const TConversionSettings& Settings, bool Measures = false,
                                         bool Adjusts = false);
