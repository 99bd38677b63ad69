// The conversion job: the loop over the rows, the wait between them, Abort, each row's route from its start
// to its outcome, and the outputs' and the MP3 decoder's handlers.
#include "app/form1.h"

#include "app/output_paths.h"
#include "app/source_kinds.h"

#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "fileinfo/mp3_stream_info.h"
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

void TForm1::BindJob() {
    JvXPButton4.OnClick = [this] { JvXPButton4Click(); };
    JvXPBar1Items2.OnClick = [this] { JvXPBar1Items2Click(); };
    JvXPButton1.OnClick = [this] { JvXPButton1Click(); };
}

void TForm1::JvXPButton4Click() {
    RunConversionJob();
}

void TForm1::JvXPBar1Items2Click() {
    RunConversionJob();
}

void TForm1::RunConversionJob() {
    if (FJobRunning)
        return;
    FJobRunning = true;
    AbortRequested = false;
    // Rows added while the job runs are not part of it.
    const int32_t count = ListView1.Count();
    ClaimJobOutputs();
    GroupAlbums(count);
    if (count > 0) {
        CurrentRow = 0;
        for (int32_t i = 0; i < count && CurrentRow < ListView1.Count(); ++i) {
            LockOptions(true);
            CurrentSourcePath = ListView1.Row(CurrentRow).FullPath;
            if (!AbortRequested && !RouteCurrentRow())
                break;
            ++CurrentRow;
        }
    }
    // Every row's outcome is in before the job ends.
    WaitUntilIdle();
    Route.reset();
    JobOutputs.clear();
    FJobRunning = false;
    if (RemoveConvertedCheckBox.Checked())
        RemoveConvertedRows();
    LockOptions(false);
}

bool TForm1::RouteCurrentRow() {
    if (!RouteRow(CurrentRow))
        return false;
    // The next row need not wait for this one's commit.
    WaitWhile([this] { return ComponentsRunning(); });
    return true;
}

bool TForm1::RouteRow(int32_t Row) {
    Route.reset();
    CurrentRow = Row;
    FileRow& row = ListView1.Row(Row);
    CurrentSourcePath = row.FullPath;
    row.State = TRowState::Running;
    row.Reason = TRowReason::None;
    row.ErrorText.clear();
    row.Status.clear();
    ListView1.RowsChanged();
    const TExistingOutputs existing = ExistingOutputs();
    // What the row writes on its own, and what it writes in this job, both numbered past an existing file
    // with "Keep both".
    const auto free = [&](const std::string& Path) {
        return existing == TExistingOutputs::KeepBoth ? FreeOutputPath(Path, TargetExtension()) : Path;
    };
    const std::string unnumbered = OutputPathOf(Row);
    const std::string own = free(unnumbered);
    const bool claimed = static_cast<size_t>(Row) < JobOutputs.size();
    Route = std::make_unique<TRowRoute>(Row, CurrentSourcePath,
                                        claimed ? free(JobOutputs[static_cast<size_t>(Row)]) : own);
    Route->Existing = existing;
    Route->RowOutputPath = own;
    Route->NumberedFrom = unnumbered;
    try {
        if (!OutputRefused(*Route)) {
            Route->CreateWritePath();
            LayRoute(SelectedTarget(), *SelectedOutput());
            if (Route->Stages.empty() && !Route->Ended())
                EndRoute(TRowState::Skipped, TRowReason::NoKind);
            else if (!Route->Ended())
                StartCurrentStage();
        }
    } catch (const std::exception& E) {
        // A file that cannot be routed ends the job; nothing of its route may stay behind, and its file
        // goes only once nothing writes it any more.
        const std::string message = E.what();
        // Marked ended first, so that the wait is for the components alone.
        Route->State = TRowState::Failed;
        StopComponents();
        WaitUntilIdle();
        EndRoute(TRowState::Failed, TRowReason::Failure, message);
        Services.ShowMessage(message);
        return false;
    }
    return true;
}

void TForm1::LockOptions(bool Locked) {
    TabSheet1.SetEnabled(!Locked);
    TabSheet2.SetTabVisible(!Locked);
    TabSheet3.SetTabVisible(!Locked);
    TabSheet4.SetTabVisible(!Locked);
    TabSheet7.SetTabVisible(!Locked);
    TabSheet8.SetTabVisible(!Locked);
    JvXPButton4.SetEnabled(!Locked);
    JvXPBar1Items2.SetEnabled(!Locked);
}

void TForm1::JvXPButton1Click() {
    StopComponents();
    AbortRequested = true;
}

void TForm1::StopComponents() {
    for (TAudioOutput* output : TargetOutputs)
        if (output->OutputStatus() == osBusy || output->OutputStatus() == osSuspended)
            output->StopOutput();
    if (MP3ToWav1->IsDecoding())
        MP3ToWav1->StopDecoding();
}

bool TForm1::ComponentsRunning() const {
    return std::any_of(TargetOutputs.begin(), TargetOutputs.end(),
                       [](const TAudioOutput* Output) { return Output->OutputStatus() == osBusy; }) ||
           MP3ToWav1->IsDecoding() || (Route && !Route->Ended());
}

void TForm1::NoticeSilentStageEnds() {
    // The decoder's thread has finished only after its completion was handled, so a decode stage still
    // current on a finished decoder ended through its error path.
    if (!Route || Route->Ended() || Route->Stage() == nullptr || Route->Stage()->Runner != MP3ToWav1 ||
        MP3ToWav1->IsDecoding())
        return;
    const std::string reason = MP3ToWav1->DecodeError();
    const std::string failure = reason.empty() ? "The MP3 file could not be decoded." : reason;
    StageEnded(MP3ToWav1, &failure);
}

void TForm1::WaitUntilIdle() {
    WaitWhile([this] { return ComponentsRunning() || CommitsPending(); });
}

void TForm1::WaitWhile(const std::function<bool()>& Running) {
    for (;;) {
        NoticeSilentStageEnds();
        const bool running = Running();
        if (WakeOnCompletion) {
            MainThread::ProcessMessages();
            if (!running)
                return;
            NoticeSilentStageEnds();
            if (Running())
                MainThread::WaitForMessages(std::chrono::milliseconds(50));
            continue;
        }
        PauseWithMessages(50);
        if (!running)
            return;
    }
}

void TForm1::PauseWithMessages(uint32_t Milliseconds) {
    const uint32_t start = GetTickCount();
    for (;;) {
        MainThread::ProcessMessages();
        // Unsigned difference: a wrap of the clock neither shortens nor lengthens the pause.
        const uint32_t elapsed = GetTickCount() - start;
        if (elapsed > Milliseconds)
            return;
        // Sleep until a call arrives rather than spin; short slices keep a front end's own events served.
        const uint32_t left = Milliseconds + 1 - elapsed;
        MainThread::WaitForMessages(std::chrono::milliseconds(std::min<uint32_t>(left, 10)));
    }
}

// ---- the route's steps ----

void TForm1::StartCurrentStage() {
    Route->Stage()->Start();
}

void TForm1::StageEnded(TComponent* Runner, const std::string* Failure) {
    if (FClosing || !Route || Route->Ended() || Route->Stage() == nullptr || Route->Stage()->Runner != Runner)
        return;
    if (AbortRequested) {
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
    Route->FileSource = nullptr;
    // What the stage needed set differently ends with it.
    Route->RestoreSetAside();
    ++Route->CurrentStage;
    if (Route->Stage() == nullptr) {
        EndRoute(TRowState::Done);
        return;
    }
    try {
        StartCurrentStage();
    } catch (const std::exception& E) {
        EndRoute(TRowState::Failed, TRowReason::Failure, E.what());
    }
}

void TForm1::EndRoute(TRowState State, TRowReason Reason, std::string First, std::string Second) {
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
    if (State == TRowState::Done) {
        ++FCommitsPending;
        FCommits.Add([this, commit = route.HandOverCommit(), own = route.RowOutputPath,
                      alive = std::weak_ptr<bool>(FAlive), gain = TakeTrackGain(route)]() mutable {
            // The temporary file is complete here, before its rename: what is still to be written into the
            // finished file (its tags) belongs in this place.
            std::string error;
            const bool written = WriteTrackGain(commit, gain, error) && commit.Run(error);
            MainThread::Post([this, commit, own, written, error, alive] {
                if (!alive.expired())
                    CommitEnded(commit, own, written, error);
            });
        });
        return;
    }
    route.DiscardOutput();
    SetRowOutcome(route.Row, State, Reason, ReasonText(Reason, First, Second));
    AlbumRowEnded(route.Row, false, {});
}

void TForm1::CommitEnded(const TOutputCommit& Commit, const std::string& Own, bool Written,
                         const std::string& Error) {
    --FCommitsPending;
    TRowState state = TRowState::Done;
    TRowReason reason = TRowReason::None;
    std::string first;
    if (!Written) {
        // Another program wrote the name meanwhile, which nothing may replace now.
        const bool kept = Commit.FoundOutput && Commit.Existing == TExistingOutputs::Skip;
        state = kept ? TRowState::Skipped : TRowState::Failed;
        reason = kept ? TRowReason::Exists : TRowReason::NotSaved;
        first = Commit.OutputPath;
    } else if (Commit.OutputPath != Own) {
        reason = TRowReason::WrittenAs;
        first = std::filesystem::path(Commit.OutputPath).filename().string();
    }
    // The route, while it is still the row's, names the file as it was kept.
    if (Route && Route->Row == Commit.Row && Route->WritePath == Commit.WritePath) {
        Route->OutputPath = Commit.OutputPath;
        Route->State = state;
    }
    SetRowOutcome(Commit.Row, state, reason, ReasonText(reason, first, Error));
    AlbumRowEnded(Commit.Row, state == TRowState::Done, Commit.OutputPath);
}

void TForm1::SetRowOutcome(int32_t Row, TRowState State, TRowReason Reason, const std::string& Text) {
    if (Row < 0 || Row >= ListView1.Count())
        return;
    FileRow& row = ListView1.Row(Row);
    row.State = State;
    row.Reason = Reason;
    row.ErrorText = Text;
    switch (State) {
    case TRowState::Done:
        row.Status = "Done";
        break;
    case TRowState::Failed:
        row.Status = "Failed";
        break;
    case TRowState::Aborted:
        row.Status = "Aborted";
        break;
    case TRowState::Skipped:
        row.Status = "Skipped";
        break;
    default:
        break;
    }
    ListView1.RowsChanged();
}

void TForm1::ClaimJobOutputs() {
    std::vector<std::string> outputs;
    for (int32_t row = 0; row < ListView1.Count(); ++row)
        outputs.push_back(OutputPathOf(row));
    JobOutputs = ClaimOutputs(outputs, TargetExtension(), ExistingOutputs() == TExistingOutputs::KeepBoth);
}

std::string TForm1::OutputPathOf(int32_t Row) {
    const FileRow& row = ListView1.Row(Row);
    return TreeOutputPath(OutputFolderEdit.Text(), CheckBox8.Checked() ? row.AddedFrom : std::string(),
                          row.FullPath, row.Name, TargetExtension());
}

TExistingOutputs TForm1::ExistingOutputs() const {
    switch (ComboBox7.ItemIndex()) {
    case 1:
        return TExistingOutputs::Skip;
    case 2:
        return TExistingOutputs::KeepBoth;
    default:
        return TExistingOutputs::Replace;
    }
}

bool TForm1::OutputRefused(TRowRoute& ARoute) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (ARoute.Existing != TExistingOutputs::Replace && NameTaken(ARoute.OutputPath)) {
        EndRoute(TRowState::Skipped, TRowReason::Exists);
        return true;
    }
    if (!fs::exists(ARoute.OutputPath, error)) {
        // The folders kept from the source's tree are made as they are needed.
        const fs::path folder = fs::path(ARoute.OutputPath).parent_path();
        if (CheckBox8.Checked() && !folder.empty() && !fs::is_directory(folder, error)) {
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
    for (const FileRow& row : ListView1.Rows())
        if (fs::equivalent(ARoute.OutputPath, row.FullPath, error) && !error) {
            EndRoute(TRowState::Failed, TRowReason::OutputIsRowSource, ARoute.OutputPath, row.FullPath);
            return true;
        }
    return false;
}

void TForm1::SetRowStatus(const std::string& Text) {
    // Progress belongs to a running route; a late report after its end leaves the outcome shown.
    if (!Route || Route->Ended() || Route->Row != CurrentRow || CurrentRow < 0 ||
        CurrentRow >= ListView1.Count())
        return;
    ListView1.Row(CurrentRow).Status = Text;
    ListView1.RowsChanged();
}

void TForm1::ShowOutputProgress(const TAudioOutput* Output) {
    // A worker that keeps running between files may report a change of its idle input: only a run's
    // progress is shown.
    const int32_t percent = Output->ProgressPercent();
    if (Output->Busy() && percent >= 0)
        SetRowStatus(std::to_string(percent) + "%");
}

void TForm1::WaveOut1Done() {
    StageEnded(WaveOut1);
}

void TForm1::WaveOut1Progress() {
    ShowOutputProgress(WaveOut1);
}

void TForm1::MP3Out1Done() {
    StageEnded(MP3Out1);
}

void TForm1::MP3Out1Progress() {
    ShowOutputProgress(MP3Out1);
}

void TForm1::VorbisOut1Done() {
    StageEnded(VorbisOut1);
}

void TForm1::VorbisOut1Progress() {
    ShowOutputProgress(VorbisOut1);
}

void TForm1::FLACOut1Done() {
    StageEnded(FLACOut1);
}

void TForm1::FLACOut1Progress() {
    ShowOutputProgress(FLACOut1);
}

void TForm1::OpusOut1Done() {
    StageEnded(OpusOut1);
}

void TForm1::OpusOut1Progress() {
    ShowOutputProgress(OpusOut1);
}

void TForm1::MP3ToWav1Done(bool Success) {
    if (Success) {
        StageEnded(MP3ToWav1);
        return;
    }
    // Not one frame was decoded: nothing follows.
    const std::string failure = "No MP3 audio could be decoded from \"" + MP3ToWav1->InputFile() + "\".";
    StageEnded(MP3ToWav1, &failure);
}

void TForm1::MP3ToWav1Progress() {
    SetRowStatus(std::to_string(MP3ToWav1->Progress()) + "%");
}
