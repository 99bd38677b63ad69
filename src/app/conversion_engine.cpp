#include "app/conversion_engine.h"

#include "app/form1.h"
#include "app/source_kinds.h"
#include "app/source_sample_size.h"
#include "app/target_kinds.h"
#include "codecs/ffmpeg_in.h"
#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "converters/gain_converter.h"
#include "converters/loudness_meter.h"
#include "fileinfo/mp3_stream_info.h"
#include "pipeline/discard_out.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unistd.h>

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
    return {Input.SampleRate(), Input.Channels(), Input.BitsPerSample(), Input.ChannelMask(),
            DeliversFloat(Input)};
}

} // namespace

TConversionEngine::TConversionEngine(TForm1& AForm) : TComponent(&AForm), Form(AForm) {
    // The FLAC, Opus and FFmpeg components check their libraries when a run begins: without them only files
    // of their kinds fail.
    WaveIn1 = new TWaveIn(this);
    VorbisIn1 = new TVorbisIn(this);
    FLACIn1 = new TFLACIn(this);
    OpusIn1 = new TOpusIn(this);
    FFmpegIn1 = new TFFmpegIn(this);
    for (const auto& [reader, name] :
         std::initializer_list<std::pair<TAudioFileIn*, const char*>>{{WaveIn1, "WaveIn1"},
                                                                      {VorbisIn1, "VorbisIn1"},
                                                                      {FLACIn1, "FLACIn1"},
                                                                      {OpusIn1, "OpusIn1"},
                                                                      {FFmpegIn1, "FFmpegIn1"}}) {
        reader->SetName(name);
        reader->SetStartSample(0);
        reader->SetEndSample(-1);
        reader->SetLoop(false);
    }

    MP3ToWav1 = new TMP3ToWav(this);
    MP3ToWav1->SetName("MP3ToWav1");

    RateConverter1 = new TRateConverter(this);
    RateConverter1->SetName("RateConverter1");
    RateConverter1->SetOutSampleRate(44100);
    RateConverter1->SetKernelWidth(128);
    RateConverter1->SetFilterWindow(fwKaiser);

    SampleConverter1 = new TSampleConverter(this);
    SampleConverter1->SetName("SampleConverter1");
    SampleConverter2 = new TSampleConverter(this);
    SampleConverter2->SetName("SampleConverter2");

    MSConverter1 = new TMSConverter(this);
    MSConverter1->SetName("MSConverter1");
    MSConverter1->SetMode(msmMonoToBoth);

    LoudnessMeter1 = new TLoudnessMeter(this);
    LoudnessMeter1->SetName("LoudnessMeter1");
    GainConverter1 = new TGainConverter(this);
    GainConverter1->SetName("GainConverter1");

    for (const TTargetKind& kind : TargetKinds())
        TargetOutputs.push_back(kind.CreateOutput(*this));
    DiscardOut1 = new TDiscardOut(this);
    DiscardOut1->SetName("DiscardOut1");
    DiscardOut1->SetSuspendWhenIdle(true);
    FRunners = TargetOutputs;
    FRunners.push_back(DiscardOut1);
    const auto named = [this](const char* Name) { return TargetOutputs.at(TargetKindIndex(Name)); };
    WaveOut1 = static_cast<TWaveOut*>(named("wav"));
    MP3Out1 = static_cast<TMP3Out*>(named("mp3"));
    VorbisOut1 = static_cast<TVorbisOut*>(named("ogg"));
    FLACOut1 = static_cast<TFLACOut*>(named("flac"));
    OpusOut1 = static_cast<TOpusOut*>(named("opus"));
    M4AOut1 = static_cast<TM4AOut*>(named("m4a"));
    OnMessage = [this](const std::string& Text) { Form.Services.ShowMessage(Text); };
    WireComponents(true);
}

TConversionEngine::~TConversionEngine() {
    FAlive.reset();
    StopComponents();
    WaitForComponents();
    DiscardRoute();
    // Freed while the engine still exists: their threads may call into it until they are gone. Outputs
    // first, as the owner would.
    for (auto output = FRunners.rbegin(); output != FRunners.rend(); ++output)
        TComponent::Free(*output);
    FRunners.clear();
    TargetOutputs.clear();
    for (TComponent* component : std::initializer_list<TComponent*>{
             GainConverter1, LoudnessMeter1, MSConverter1, SampleConverter2, SampleConverter1, RateConverter1,
             MP3ToWav1, FFmpegIn1, OpusIn1, FLACIn1, VorbisIn1, WaveIn1})
        TComponent::Free(component);
}

void TConversionEngine::DiscardRoute() {
    // What the route set aside goes back first.
    if (Route)
        Route->DiscardOutput();
    Route.reset();
}

void TConversionEngine::WaitForComponents() {
    // The stopped components end through their normal path, which needs the main thread's calls served.
    while (AnyBusy()) {
        MainThread::ProcessMessages();
        if (AnyBusy())
            MainThread::WaitForMessages(std::chrono::milliseconds(20));
    }
}

bool TConversionEngine::AnyBusy() const {
    return std::any_of(FRunners.begin(), FRunners.end(),
                       [](const TAudioOutput* Output) { return Output->Busy(); }) ||
           MP3ToWav1->IsDecoding();
}

void TConversionEngine::CopySettingsFrom(const TConversionEngine& Other) {
    RateConverter1->SetOutSampleRate(Other.RateConverter1->OutSampleRate());
    for (size_t i = 0; i < TargetOutputs.size(); ++i)
        if (const auto copy = TargetKinds()[i].CopySettings; copy != nullptr)
            copy(*Other.TargetOutputs[i], *TargetOutputs[i]);
}

void TConversionEngine::WireComponents(bool Reports) {
    const std::weak_ptr<bool> alive = FAlive;
    // An output's end of run arrives on the main thread through its worker's synchronous call; its failure
    // may arrive on the worker (or on the thread that started it) and is handed to the main thread here.
    const auto failure = [this, alive](TComponent* Sender, const std::exception& E) {
        auto handle = [this, alive, Sender, message = std::string(E.what())] {
            if (!alive.expired())
                StageEnded(Sender, &message);
        };
        if (MainThread::IsCurrent())
            handle();
        else
            MainThread::Post(std::move(handle));
    };
    for (TAudioFileOut* output : FRunners) {
        output->OnDone = [this, output](TComponent*) { StageEnded(output); };
        output->OnThreadException = failure;
        output->OnProgress = nullptr;
        if (Reports)
            output->OnProgress = [this, output](TComponent*) { ShowOutputProgress(output); };
    }
    // The decoder calls on its own thread: the work runs on the main thread while that thread waits, so
    // the decoder still counts as decoding until the next stage has been started.
    MP3ToWav1->OnDone = [this, alive](TComponent*, bool Success) {
        MainThread::Send([&] {
            if (!alive.expired())
                DecoderEnded(Success);
        });
    };
    MP3ToWav1->OnProgress = nullptr;
    if (Reports)
        MP3ToWav1->OnProgress = [this, alive](TComponent*) {
            MainThread::Send([&] {
                if (!alive.expired())
                    ShowDecoderProgress();
            });
        };
}

TAudioFileOut& TConversionEngine::OutputOf(const TTargetKind& Target) const {
    return *TargetOutputs.at(static_cast<size_t>(&Target - TargetKinds().data()));
}

bool TConversionEngine::RouteRow(int32_t Row, bool FirstPass) {
    Route.reset();
    std::optional<TReplayGain> volume;
    const TRoutePass pass = FirstPass ? TRoutePass::First : Form.PassOf(Row, volume);
    // The row ended in its first pass, with its outcome.
    if (pass == TRoutePass::None)
        return true;
    Form.CurrentRow = Row;
    FileRow& row = Form.ListView1.Row(Row);
    Form.CurrentSourcePath = row.FullPath;
    row.State = TRowState::Running;
    row.Reason = TRowReason::None;
    row.ErrorText.clear();
    row.Warning.clear();
    row.Status.clear();
    Form.ListView1.RowsChanged();
    const TTargetKind& target = Form.SelectedTarget();
    const TExistingOutputs existing = Form.ExistingOutputs();
    // What the row writes on its own, and what it writes in this job, both numbered past an existing file
    // with "Keep both".
    const auto free = [&](const std::string& Path) {
        return existing == TExistingOutputs::KeepBoth ? FreeOutputPath(Path, target.Extension()) : Path;
    };
    const std::string unnumbered = Form.OutputPathOf(Row);
    const std::string own = free(unnumbered);
    const bool claimed = static_cast<size_t>(Row) < Form.JobOutputs.size();
    Route = std::make_unique<TRowRoute>(Row, row.FullPath,
                                        claimed ? free(Form.JobOutputs[static_cast<size_t>(Row)]) : own);
    Route->Existing = existing;
    Route->RowOutputPath = own;
    Route->NumberedFrom = unnumbered;
    Route->Pass = pass;
    Route->Volume = volume;
    try {
        // A first pass writes nothing: its output is looked at when the row is converted.
        if (pass == TRoutePass::First || !OutputRefused(*Route)) {
            if (pass != TRoutePass::First)
                Route->CreateWritePath();
            LayRoute(target, OutputOf(target));
            KeepPassStages();
            if (Route->Stages.empty() && !Route->Ended())
                EndRoute(TRowState::Skipped, TRowReason::NoKind);
            else if (!Route->Ended())
                Route->Stage()->Start();
        }
    } catch (const std::exception& E) {
        // A file that cannot be routed ends the job; nothing of its route may stay behind, and its file
        // goes only once nothing writes it any more.
        const std::string message = E.what();
        // Marked ended first, so that the wait is for the components alone.
        Route->State = TRowState::Failed;
        StopComponents();
        WaitForComponents();
        EndRoute(TRowState::Failed, TRowReason::Failure, message);
        if (OnMessage)
            OnMessage(message);
        return false;
    }
    return true;
}

void TConversionEngine::StopComponents() {
    for (TAudioOutput* output : FRunners)
        if (output->OutputStatus() == osBusy || output->OutputStatus() == osSuspended)
            output->StopOutput();
    if (MP3ToWav1->IsDecoding())
        MP3ToWav1->StopDecoding();
}

bool TConversionEngine::Running() const {
    return std::any_of(FRunners.begin(), FRunners.end(),
                       [](const TAudioOutput* Output) { return Output->OutputStatus() == osBusy; }) ||
           MP3ToWav1->IsDecoding() || (Route && !Route->Ended());
}

double TConversionEngine::RouteFraction() const {
    if (!Route || Route->Stages.empty())
        return 0;
    if (Route->Ended())
        return 1;
    double stage = 0;
    if (const TRouteStage* running = Route->Stage(); running != nullptr) {
        if (running->Runner == MP3ToWav1)
            stage = MP3ToWav1->Progress() / 100.0;
        for (const TAudioOutput* output : FRunners)
            if (running->Runner == output && output->Busy())
                stage = std::max(0, output->ProgressPercent()) / 100.0;
    }
    const size_t stages = Route->StagesBefore + Route->Stages.size() + Route->StagesAfter;
    return std::clamp((static_cast<double>(Route->StagesBefore + Route->CurrentStage) + stage) /
                          static_cast<double>(stages),
                      0.0, 1.0);
}

void TConversionEngine::DecoderEnded(bool Success) {
    // Not one frame was decoded: the stage's end fails the route.
    if (!Success && Route && Route->Stage() != nullptr && Route->Stage()->Runner == MP3ToWav1)
        Route->DecodedNothing = true;
    StageEnded(MP3ToWav1);
}

void TConversionEngine::NoticeSilentStageEnds() {
    // The decoder's thread has finished only after its completion was handled, so a decode stage still
    // current on a finished decoder ended through its error path.
    if (!Route || Route->Ended() || Route->Stage() == nullptr || Route->Stage()->Runner != MP3ToWav1 ||
        MP3ToWav1->IsDecoding())
        return;
    const std::string reason = MP3ToWav1->DecodeError();
    const std::string failure = reason.empty() ? "The MP3 file could not be decoded." : reason;
    StageEnded(MP3ToWav1, &failure);
}

// ---- the route's steps ----

void TConversionEngine::StageEnded(TComponent* Runner, const std::string* Failure) {
    if (Form.FClosing || !Route || Route->Ended() || Route->Stage() == nullptr ||
        Route->Stage()->Runner != Runner)
        return;
    if (Form.AbortRequested) {
        EndRoute(TRowState::Aborted, TRowReason::Aborted);
        return;
    }
    if (Failure != nullptr) {
        EndRoute(TRowState::Failed, TRowReason::Failure, *Failure);
        return;
    }
    // A reader that reached the end of its file before the size it announced, of a file that shrank or
    // was rewritten meanwhile: what was written is not the file's audio. (A file that was short from the
    // start gives what it holds.)
    if (Route->FileSource != nullptr && Route->FileSource->Position() < Route->FileSource->Size() &&
        Route->SourceChanged()) {
        EndRoute(TRowState::Failed, TRowReason::SourceChanged);
        return;
    }
    if (!StageDeliveredAudio(Runner))
        return;
    if (Runner == DiscardOut1)
        Route->FirstPass = LoudnessMeter1->Measure();
    Route->FileSource = nullptr;
    // What the stage needed set differently ends with it.
    Route->RestoreSetAside();
    ++Route->CurrentStage;
    if (Route->Stage() == nullptr) {
        EndRouteWell();
        return;
    }
    try {
        Route->Stage()->Start();
    } catch (const std::exception& E) {
        EndRoute(TRowState::Failed, TRowReason::Failure, E.what());
    }
}

void TConversionEngine::EndRoute(TRowState State, TRowReason Reason, std::string First,
                                 const std::string& Second) {
    TRowRoute& route = *Route;
    if (route.Closed)
        return;
    route.Closed = true;
    route.RestoreSetAside();
    WaveOut1->AssignOutputStream(nullptr);
    WaveIn1->AssignInputStream(nullptr);
    MP3ToWav1->AssignOutputStream(nullptr);
    MP3ToWav1->SetInputFile("");
    MP3ToWav1->SetOutputFile("");
    route.StagingStream.reset();
    route.FileSource = nullptr;

    // The user knows the file by its final name, not by the temporary one the error may name.
    for (size_t at = First.find(route.WritePath); !route.WritePath.empty() && at != std::string::npos;
         at = First.find(route.WritePath, at + route.OutputPath.size()))
        First.replace(at, route.WritePath.size(), route.OutputPath);
    // The components are free for the next row at once; the row's outcome comes with its commit.
    route.State = State;
    if (State == TRowState::Done && route.Pass == TRoutePass::First) {
        Form.FirstPassMeasured(route.Row, route.FirstPass.value_or(TLoudnessMeasure{}));
        return;
    }
    if (State == TRowState::Done) {
        // The meter is this engine's and measures the next row soon: the route keeps what it measured, last
        // after the gain of an adjusted volume, so that the gains describe the file as written.
        if (route.Settings.MeasureLoudness)
            route.Loudness = LoudnessMeter1->Measure();
        Form.CommitRoute(route);
        return;
    }
    route.DiscardOutput();
    Form.SetRowOutcome(route.Row, State, Reason, ReasonText(Reason, First, Second));
    Form.AlbumRowEnded(route.Row, false, {});
}

bool TConversionEngine::OutputRefused(TRowRoute& ARoute) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (ARoute.Existing != TExistingOutputs::Replace && NameTaken(ARoute.OutputPath)) {
        EndRoute(TRowState::Skipped, TRowReason::Exists);
        return true;
    }
    if (!fs::exists(ARoute.OutputPath, error)) {
        // The folders kept from the source's tree, or made by the output name, are made as they are needed.
        const fs::path folder = fs::path(ARoute.OutputPath).parent_path();
        if ((Form.CheckBox8.Checked() || Form.OutputNameMakesFolders()) && !folder.empty() &&
            !fs::is_directory(folder, error)) {
            fs::create_directories(folder, error);
            if (error) {
                EndRoute(TRowState::Failed, TRowReason::FolderNotMade, folder.string(), error.message());
                return true;
            }
        }
        return false;
    }
    if (fs::equivalent(ARoute.OutputPath, ARoute.SourcePath, error) && !error) {
        EndRoute(TRowState::Failed, TRowReason::OutputIsSource, ARoute.OutputPath);
        return true;
    }
    // A file its owner made read-only stays, as when it was written in place.
    if (::access(ARoute.OutputPath.c_str(), W_OK) != 0) {
        EndRoute(TRowState::Failed, TRowReason::Failure,
                 EFCreateError(ARoute.OutputPath, SystemErrorText(errno)).what());
        return true;
    }
    // Replacing the source of another row would lose that file before (or after) it is converted.
    for (const FileRow& row : Form.ListView1.Rows())
        if (fs::equivalent(ARoute.OutputPath, row.FullPath, error) && !error) {
            EndRoute(TRowState::Failed, TRowReason::OutputIsRowSource, ARoute.OutputPath, row.FullPath);
            return true;
        }
    return false;
}

void TConversionEngine::SetRowStatus(const std::string& Text) {
    // Progress belongs to a running route; a late report after its end leaves the outcome shown.
    if (Form.FClosing || !Route || Route->Ended() || Route->Row < 0 || Route->Row >= Form.ListView1.Count())
        return;
    Form.ListView1.Row(Route->Row).Status = Text;
    Form.ListView1.RowsChanged();
}

void TConversionEngine::ShowOutputProgress(const TAudioOutput* Output) {
    // A worker that keeps running between files may report a change of its idle input: only a run's
    // progress is shown.
    const int32_t percent = Output->ProgressPercent();
    if (Output->Busy() && percent >= 0)
        SetRowStatus(std::to_string(percent) + "%");
}

void TConversionEngine::ShowDecoderProgress() {
    SetRowStatus(std::to_string(MP3ToWav1->Progress()) + "%");
}

// ---- the plan wired onto the components ----

TSignal TConversionEngine::AnnouncedSignal(const TSourceKind& Kind) {
    if (Kind.Reader == nullptr) {
        TMP3StreamInfo info;
        info.ReadFileInfo(Route->SourcePath);
        return {info.SampleRate(), info.IsMono() ? 1 : 2, 16, 0};
    }
    TAudioFileIn* source = Kind.Reader(*this);
    try {
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(Route->SourcePath);
        // The plan sees the samples as stored; it reduces them where its converters need that.
        KeepStoredSampleSize(*source, true);
        return SignalOf(*source);
    } catch (const std::exception&) {
        // Its stage says why the file cannot be read when it starts.
        return {};
    }
}

void TConversionEngine::LayRoute(const TTargetKind& Target, TAudioFileOut& Output) {
    const TSourceKind* kind = SourceKindOf(Route->SourcePath);
    if (kind == nullptr)
        return;
    TRowRoute& route = *Route;
    route.Settings = Form.ReadConversionSettings(Target, *this);
    const TSignal announced = AnnouncedSignal(*kind);
    route.Tags = Form.RowTags(route.Row, route.SourcePath);
    if (Target.PrepareRow != nullptr)
        Target.PrepareRow(Form, Output, *kind, announced, route.Tags);
    const bool wav = kind->Reader != nullptr && kind->Reader(*this) == WaveIn1;
    route.Plan =
        PlanRoute({announced, kind->Reader == nullptr, wav}, Target.Planning(Output), route.Settings);
    for (size_t i = 0; i < route.Plan.Stages.size(); ++i) {
        const TStageRunner planned = route.Plan.Stages[i].Runner;
        TComponent* runner = planned == TStageRunner::Decoder ? static_cast<TComponent*>(MP3ToWav1)
                                                              : &StageOutput(planned, Output);
        route.Stages.push_back({runner, [this, i, kind, &Target, &Output] {
                                    StartPlannedStage(Route->Plan.Stages[i], *kind, Target, Output);
                                }});
    }
}

TAudioFileOut& TConversionEngine::StageOutput(TStageRunner Runner, TAudioFileOut& Target) const {
    switch (Runner) {
    case TStageRunner::StagingWriter:
        return *WaveOut1;
    case TStageRunner::Discard:
        return *DiscardOut1;
    default:
        return Target;
    }
}

void TConversionEngine::KeepPassStages() {
    TRowRoute& route = *Route;
    if (route.Pass != TRoutePass::First && route.Pass != TRoutePass::Second)
        return;
    const auto& planned = route.Plan.Stages;
    const auto discard = std::find_if(planned.begin(), planned.end(), [](const TPlannedStage& Stage) {
        return Stage.Runner == TStageRunner::Discard;
    });
    if (discard == planned.end())
        return;
    // The first pass runs up to the discarding stage; the second everything else, the stages before it
    // again (a decoded source is decoded twice).
    const size_t at = static_cast<size_t>(discard - planned.begin());
    if (route.Pass == TRoutePass::First) {
        route.StagesAfter = route.Stages.size() - 1;
        route.Stages.resize(at + 1);
    } else {
        route.StagesBefore = at + 1;
        route.Stages.erase(route.Stages.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void TConversionEngine::StartDecodeStage(bool ToStaging) {
    MP3ToWav1->SetInputFile(Route->SourcePath);
    Direct(*MP3ToWav1, &TMP3ToWav::SetOutputFile, *Route, ToStaging, Form.StagingMemoryBound);
    MP3ToWav1->StartDecoding();
}

void TConversionEngine::StartPlannedStage(const TPlannedStage& Stage, const TSourceKind& Kind,
                                          const TTargetKind& Target, TAudioFileOut& Output) {
    if (Stage.Runner == TStageRunner::Decoder) {
        StartDecodeStage(Stage.ToStaging);
        return;
    }
    TAudioFileOut& output = StageOutput(Stage.Runner, Output);
    TAudioFileIn* source = WaveIn1;
    if (Stage.FromStaging) {
        // The converters of the stage before let go of the staging reader.
        RateConverter1->SetInput(nullptr);
        SampleConverter1->SetInput(nullptr);
        SampleConverter2->SetInput(nullptr);
        MSConverter1->SetInput(nullptr);
        LoudnessMeter1->SetInput(nullptr);
        GainConverter1->SetInput(nullptr);
        ReadStaging();
    } else {
        source = Kind.Reader(*this);
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(Route->SourcePath);
    }
    KeepStoredSampleSize(*source, true);
    if (Stage.Runner == TStageRunner::StagingWriter) {
        // The staging is PCM whatever the WAV page's type says; its value comes back when the stage ends.
        Route->SetAside([this, type = WaveOut1->WavType()] { WaveOut1->SetWavType(type); });
        WaveOut1->SetWavType(wtPCM);
    }
    BuildConverterChain(source, PlanChain(Stage.Rule, SignalOf(*source), Target.Planning(Output),
                                          Route->Settings, Stage.Measures, Stage.Adjusts));
    output.SetInput(FChainEnd);
    // The staging is integer PCM; the target's file is float where its chain hands out float.
    if (&output == WaveOut1)
        WaveOut1->SetFloatSamples(Stage.Runner == TStageRunner::Target && DeliversFloat(*FChainEnd));
    if (!Stage.FromStaging)
        Route->FileSource = source;
    if (&output != DiscardOut1)
        Direct(output, &TAudioFileOut::SetFileName, *Route, Stage.ToStaging, Form.StagingMemoryBound);
    output.StartOutput();
}

void TConversionEngine::BuildConverterChain(TAudioInput* Source,
                                            const std::vector<TPlannedConverter>& Converters) {
    FChainEnd = Source;
    for (const TPlannedConverter& converter : Converters) {
        switch (converter.Kind) {
        case TConverterKind::Reduce:
            KeepStoredSampleSize(*Source, false);
            break;
        case TConverterKind::Measure:
            LoudnessMeter1->SetFloatSamples(DeliversFloat(*FChainEnd));
            LoudnessMeter1->SetInput(FChainEnd);
            FChainEnd = LoudnessMeter1;
            break;
        case TConverterKind::Widen:
            SampleConverter1->SetInput(FChainEnd);
            FChainEnd = SampleConverter1;
            break;
        case TConverterKind::Remix:
            // The count is the converter's own setting and outlives the route: every use sets it.
            MSConverter1->SetOutChannels(converter.Value);
            MSConverter1->SetInput(FChainEnd);
            FChainEnd = MSConverter1;
            break;
        case TConverterKind::Resample:
            // The WAV page's frequency is the converter's own; a stage needing another gives it back.
            if (RateConverter1->OutSampleRate() != converter.Value) {
                Route->SetAside([this, rate = RateConverter1->OutSampleRate()] {
                    RateConverter1->SetOutSampleRate(rate);
                });
                RateConverter1->SetOutSampleRate(converter.Value);
            }
            RateConverter1->SetInput(FChainEnd);
            FChainEnd = RateConverter1;
            break;
        case TConverterKind::Gain: {
            const TReplayGain volume = Route->AppliedVolume();
            GainConverter1->SetGainDb(volume.GainDb.value_or(0));
            GainConverter1->SetSourcePeak(volume.Peak);
            GainConverter1->SetInput(FChainEnd);
            FChainEnd = GainConverter1;
            break;
        }
        case TConverterKind::Resize:
            SampleConverter2->SetWideSize(converter.Value > 16 ? converter.Value : 0, converter.Float);
            SampleConverter2->SetInput(FChainEnd);
            FChainEnd = SampleConverter2;
            break;
        }
    }
}

void TConversionEngine::ReadStaging() {
    Route->StagingStream->SetPosition(0);
    WaveIn1->AssignInputStream(Route->StagingStream.get());
}
