// A row's route: the settings read once, the plan made from them and from what the source announces, and the
// one wiring step that puts each planned stage onto the window's components and starts it.
#include "app/form1.h"

#include "app/source_kinds.h"
#include "codecs/mp3_to_wav.h"
#include "converters/audio_converters.h"
#include "converters/loudness_meter.h"
#include "fileinfo/mp3_stream_info.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <algorithm>

namespace {

// The stage's data goes into the route's staging stream or into the file it writes.
template <typename TWriter, typename TNamed>
void Direct(TWriter& Writer, void (TNamed::*SetName)(const std::string&), TRowRoute& Route, bool ToStaging,
            int64_t MemoryBound) {
    if (ToStaging) {
        (Writer.*SetName)("");
        Writer.AssignOutputStream(&Route.BeginStaging(MemoryBound));
    } else {
        Writer.AssignOutputStream(nullptr);
        (Writer.*SetName)(Route.WritePath);
    }
}

TSignal SignalOf(TAudioInput& Input) {
    return {Input.SampleRate(), Input.Channels(), Input.BitsPerSample(), Input.ChannelMask()};
}

} // namespace

std::vector<std::unique_ptr<TRadioButton>> TForm1::MakeFormatRadios(TRadioGroup& Group) {
    std::vector<std::unique_ptr<TRadioButton>> radios;
    for (const TTargetKind& kind : TargetKinds())
        radios.push_back(std::make_unique<TRadioButton>(Group, kind.Caption, radios.empty()));
    return radios;
}

TRadioButton& TForm1::FormatRadio(const std::string& Name) const {
    return *OutputFormatRadios.at(static_cast<size_t>(TargetKindIndex(Name)));
}

const TTargetKind& TForm1::SelectedTarget() const {
    return TargetKinds()[static_cast<size_t>(std::max(OutputFormatGroup.ItemIndex(), 0))];
}

TAudioFileOut* TForm1::SelectedOutput() const {
    return TargetOutputs[static_cast<size_t>(std::max(OutputFormatGroup.ItemIndex(), 0))];
}

std::string TForm1::TargetExtension() const {
    return SelectedTarget().Extension();
}

TConversionSettings TForm1::ReadConversionSettings(const TTargetKind& Target) const {
    TConversionSettings settings;
    if (RadioButton4.Checked())
        settings.WavBits = TSizeChoice::Eight;
    else if (RadioButton5.Checked())
        settings.WavBits = TSizeChoice::Sixteen;
    if (RadioButton7.Checked())
        settings.WavChannels = TChannelChoice::Mono;
    else if (RadioButton8.Checked())
        settings.WavChannels = TChannelChoice::Stereo;
    // The WAV page's frequency and type live in the components they set.
    settings.WavRate = RateConverter1->OutSampleRate();
    settings.WavPcm = WaveOut1->WavType() == wtPCM;
    settings.WavCodes16Bit = WaveOut1->WavType() == wtDVIADPCM;
    settings.TargetChannels = Target.Channels != nullptr ? Target.Channels(*this) : TChannelChoice::Keep;
    settings.MeasureLoudness = ReplayGainBox.Enabled() && ReplayGainBox.ItemIndex() > 0;
    return settings;
}

TSignal TForm1::AnnouncedSignal(const TSourceKind& Kind) {
    if (Kind.Reader == nullptr) {
        TMP3StreamInfo info;
        info.ReadFileInfo(CurrentSourcePath);
        return {info.SampleRate(), info.IsMono() ? 1 : 2, 16, 0};
    }
    TAudioFileIn* source = Kind.Reader(*this);
    try {
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(CurrentSourcePath);
        return SignalOf(*source);
    } catch (const std::exception&) {
        // Its stage says why the file cannot be read when it starts.
        return {};
    }
}

void TForm1::LayRoute(const TTargetKind& Target, TAudioFileOut& Output) {
    const TSourceKind* kind = SourceKindOf(CurrentSourcePath);
    if (kind == nullptr)
        return;
    TRowRoute& route = *Route;
    route.Settings = ReadConversionSettings(Target);
    const TSignal announced = AnnouncedSignal(*kind);
    if (Target.PrepareRow != nullptr)
        Target.PrepareRow(*this, Output, *kind, announced);
    const bool wav = kind->Reader != nullptr && kind->Reader(*this) == WaveIn1;
    route.Plan =
        PlanRoute({announced, kind->Reader == nullptr, wav}, Target.Planning(Output), route.Settings);
    for (size_t i = 0; i < route.Plan.Stages.size(); ++i) {
        TComponent* runner = &Output;
        if (route.Plan.Stages[i].Runner == TStageRunner::Decoder)
            runner = MP3ToWav1;
        else if (route.Plan.Stages[i].Runner == TStageRunner::StagingWriter)
            runner = WaveOut1;
        route.Stages.push_back({runner, [this, i, kind, &Target, &Output] {
                                    StartPlannedStage(Route->Plan.Stages[i], *kind, Target, Output);
                                }});
    }
}

void TForm1::StartDecodeStage(bool ToStaging) {
    MP3ToWav1->SetInputFile(Route->SourcePath);
    Direct(*MP3ToWav1, &TMP3ToWav::SetOutputFile, *Route, ToStaging, StagingMemoryBound);
    MP3ToWav1->StartDecoding();
}

void TForm1::StartPlannedStage(const TPlannedStage& Stage, const TSourceKind& Kind, const TTargetKind& Target,
                               TAudioFileOut& Output) {
    if (Stage.Runner == TStageRunner::Decoder) {
        StartDecodeStage(Stage.ToStaging);
        return;
    }
    TAudioFileOut& output = Stage.Runner == TStageRunner::StagingWriter ? *WaveOut1 : Output;
    TAudioFileIn* source = WaveIn1;
    if (Stage.FromStaging) {
        // The converters of the stage before let go of the staging reader.
        RateConverter1->SetInput(nullptr);
        SampleConverter1->SetInput(nullptr);
        SampleConverter2->SetInput(nullptr);
        MSConverter1->SetInput(nullptr);
        LoudnessMeter1->SetInput(nullptr);
        ReadStaging();
    } else {
        source = Kind.Reader(*this);
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(Route->SourcePath);
    }
    if (Stage.Runner == TStageRunner::StagingWriter) {
        // The staging is PCM whatever the WAV page's type says; its value comes back when the stage ends.
        Route->SetAside([this, type = WaveOut1->WavType()] { WaveOut1->SetWavType(type); });
        WaveOut1->SetWavType(wtPCM);
    }
    BuildConverterChain(source, PlanChain(Stage.Rule, SignalOf(*source), Target.Planning(Output),
                                          Route->Settings, Stage.Measures));
    output.SetInput(ChainEnd);
    if (!Stage.FromStaging)
        Route->FileSource = source;
    Direct(output, &TAudioFileOut::SetFileName, *Route, Stage.ToStaging, StagingMemoryBound);
    output.StartOutput();
}

void TForm1::BuildConverterChain(TAudioInput* Source, const std::vector<TPlannedConverter>& Converters) {
    ChainEnd = Source;
    for (const TPlannedConverter& converter : Converters) {
        switch (converter.Kind) {
        case TConverterKind::Measure:
            LoudnessMeter1->SetFloatSamples(Source == WaveIn1 && WaveIn1->FloatSamples());
            LoudnessMeter1->SetInput(ChainEnd);
            ChainEnd = LoudnessMeter1;
            break;
        case TConverterKind::Widen:
            SampleConverter1->SetInput(ChainEnd);
            ChainEnd = SampleConverter1;
            break;
        case TConverterKind::Remix:
            // The count is the converter's own setting and outlives the route: every use sets it.
            MSConverter1->SetOutChannels(converter.Value);
            MSConverter1->SetInput(ChainEnd);
            ChainEnd = MSConverter1;
            break;
        case TConverterKind::Resample:
            // The WAV page's frequency is the converter's own; a stage needing another gives it back.
            if (RateConverter1->OutSampleRate() != converter.Value) {
                Route->SetAside([this, rate = RateConverter1->OutSampleRate()] {
                    RateConverter1->SetOutSampleRate(rate);
                });
                RateConverter1->SetOutSampleRate(converter.Value);
            }
            RateConverter1->SetInput(ChainEnd);
            ChainEnd = RateConverter1;
            break;
        case TConverterKind::Resize:
            SampleConverter2->SetInput(ChainEnd);
            ChainEnd = SampleConverter2;
            break;
        }
    }
}

void TForm1::ReadStaging() {
    Route->StagingStream->SetPosition(0);
    WaveIn1->AssignInputStream(Route->StagingStream.get());
}
