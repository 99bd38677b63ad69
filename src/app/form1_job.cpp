// The conversion job: the rows handed to the engines, as many at once as "Files at once" says, the wait,
// Abort, each row's commit and outcome, and the first engine's handlers.
#include "app/form1.h"

#include "app/output_paths.h"
#include "app/replay_gain_tags.h"

#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "platform/main_thread.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>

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
    LockOptions(true);
    const size_t engines = static_cast<size_t>(std::clamp(FilesAtOnce(), 1, std::max(count, 1)));
    PrepareEngines(engines);
    std::vector<int32_t> rows(static_cast<size_t>(std::max(count, 0)));
    std::iota(rows.begin(), rows.end(), 0);
    if (AdjustsAlbumVolume())
        MeasureAlbumVolumes(rows, engines);
    RouteRows(rows, engines, TRoutePass::Whole);
    // Every row's outcome is in before the job ends.
    WaitUntilIdle();
    for (TConversionEngine* engine : FEngines)
        engine->Route.reset();
    FAlbumVolumes.clear();
    JobOutputs.clear();
    FJobRunning = false;
    if (RemoveConvertedCheckBox.Checked())
        RemoveConvertedRows();
    LockOptions(false);
}

bool TForm1::RouteRows(const std::vector<int32_t>& Rows, size_t Engines, TRoutePass Pass,
                       const std::function<void()>& Poll) {
    // The rows not started yet, in list order, and each engine's row while it runs (-1: free).
    std::vector<int32_t> waiting = Rows;
    std::vector<int32_t> running(Engines, -1);
    // A first pass writes nothing: any row may start.
    const bool anyOrder = Pass == TRoutePass::First;
    const auto outputOf = [this](int32_t Row) {
        return static_cast<size_t>(Row) < JobOutputs.size() ? JobOutputs[static_cast<size_t>(Row)]
                                                            : std::string();
    };
    const auto ended = [&] {
        for (size_t i = 0; i < Engines; ++i)
            if (running[i] >= 0 && !FEngines[i]->Running())
                return true;
        return false;
    };
    for (;;) {
        for (size_t i = 0; i < Engines; ++i)
            if (running[i] >= 0 && !FEngines[i]->Running())
                running[i] = -1;
        for (size_t i = 0; i < Engines; ++i) {
            // A row that ends as it starts (an output that exists) leaves its engine free for the next.
            while (running[i] < 0 && !AbortRequested) {
                // Rows removed from the list meanwhile are not converted.
                std::erase_if(waiting, [this](int32_t Row) { return Row >= ListView1.Count(); });
                std::vector<std::string> waitingOutputs;
                std::vector<std::string> runningOutputs;
                waitingOutputs.reserve(waiting.size());
                runningOutputs.reserve(running.size());
                for (const int32_t row : waiting)
                    waitingOutputs.push_back(outputOf(row));
                for (const int32_t row : running)
                    if (row >= 0)
                        runningOutputs.push_back(outputOf(row));
                const std::optional<size_t> next =
                    anyOrder && !waiting.empty() ? 0 : NextStartable(waitingOutputs, runningOutputs);
                if (!next)
                    break;
                const int32_t row = waiting[*next];
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(*next));
                // A file that cannot be measured fails alone; one that cannot be converted ends the job.
                if (!FEngines[i]->RouteRow(row, anyOrder) && !anyOrder)
                    return false;
                if (FEngines[i]->Running())
                    running[i] = row;
            }
        }
        const bool busy = std::any_of(running.begin(), running.end(), [](int32_t Row) { return Row >= 0; });
        if (!busy)
            return true;
        // The next row waits for a free engine, not for the commit of the row before.
        WaitWhile([&] {
            if (Poll)
                Poll();
            return !ended();
        });
    }
}

bool TForm1::RouteRow(int32_t Row) {
    return FEngines.front()->RouteRow(Row);
}

void TForm1::LockOptions(bool Locked) {
    // The pages stay in view, their values fixed while rows convert.
    for (TTabSheet* page : SettingsPages())
        page->SetEnabled(!Locked);
    JvXPButton4.SetEnabled(!Locked);
    JvXPBar1Items2.SetEnabled(!Locked);
}

void TForm1::JvXPButton1Click() {
    StopComponents();
    AbortRequested = true;
}

void TForm1::StopComponents() {
    for (TConversionEngine* engine : FEngines)
        engine->StopComponents();
}

bool TForm1::ComponentsRunning() const {
    return std::any_of(FEngines.begin(), FEngines.end(),
                       [](const TConversionEngine* Engine) { return Engine->Running(); });
}

void TForm1::NoticeSilentStageEnds() {
    for (TConversionEngine* engine : FEngines)
        engine->NoticeSilentStageEnds();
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

void TForm1::CommitRoute(TRowRoute& Route) {
    ++FCommitsPending;
    FAlbumTagOptions = Route.Tags.Options;
    // The source's gains are wrong for a file whose volume was adjusted; the track's measured gain, written
    // with the row's tag in one go (INFO has no field for it).
    if (std::any_of(Route.Plan.Stages.begin(), Route.Plan.Stages.end(),
                    [](const TPlannedStage& Stage) { return Stage.Adjusts; }))
        RemoveReplayGain(Route.Tags.Tags);
    if (const std::optional<TReplayGain> gain = TakeTrackGain(Route);
        gain && Route.Tags.Format != TTagFormat::Wav)
        SetReplayGain(Route.Tags.Tags, TGainScope::Track, *gain);
    FCommits.Add([this, commit = Route.HandOverCommit(), own = Route.RowOutputPath,
                  tags = std::move(Route.Tags), alive = std::weak_ptr<bool>(FAlive)]() mutable {
        // The temporary file is complete here, before its rename: what is still to be written into the
        // finished file (its tags) belongs in this place.
        const TRowTagOutcome tagged = WriteRowTags(commit.WritePath, tags);
        std::string error = tagged.Error;
        const bool written = error.empty() ? commit.Run(error) : (commit.Discard(), false);
        MainThread::Post([this, commit, own, written, error, tagged, alive] {
            if (alive.expired())
                return;
            CommitEnded(commit, own, written, error);
            ShowRowTagOutcome(commit.Row, tagged, commit.WritePath, commit.OutputPath);
        });
    });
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
    for (TConversionEngine* engine : FEngines)
        if (engine->Route && engine->Route->Row == Commit.Row &&
            engine->Route->WritePath == Commit.WritePath) {
            engine->Route->OutputPath = Commit.OutputPath;
            engine->Route->State = state;
        }
    SetRowOutcome(Commit.Row, state, reason, ReasonText(reason, first, Error));
    // A device or a pipe took the data as it came: no file of the album to tag there.
    AlbumRowEnded(Commit.Row, state == TRowState::Done, Commit.Owned ? Commit.OutputPath : std::string());
}

void TForm1::SetRowOutcome(int32_t Row, TRowState State, TRowReason Reason, const std::string& Text) {
    if (Row < 0 || Row >= ListView1.Count())
        return;
    FileRow& row = ListView1.Row(Row);
    row.State = State;
    row.Reason = Reason;
    row.ErrorText = Text;
    if (State != TRowState::Done)
        row.Warning.clear();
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
    outputs.reserve(static_cast<size_t>(ListView1.Count()));
    for (int32_t row = 0; row < ListView1.Count(); ++row)
        outputs.push_back(OutputPathOf(row));
    JobOutputs = ClaimOutputs(outputs, TargetExtension(), ExistingOutputs() == TExistingOutputs::KeepBoth);
}

std::string TForm1::OutputPathOf(int32_t Row) {
    const FileRow& row = ListView1.Row(Row);
    return TreeOutputPath(OutputFolderEdit.Text(), CheckBox8.Checked() ? row.AddedFrom : std::string(),
                          row.FullPath, RowOutputName(row), TargetExtension());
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

void TForm1::WaveOut1Done() {
    FEngines.front()->StageEnded(WaveOut1);
}

void TForm1::WaveOut1Progress() {
    FEngines.front()->ShowOutputProgress(WaveOut1);
}

void TForm1::MP3Out1Done() {
    FEngines.front()->StageEnded(MP3Out1);
}

void TForm1::MP3Out1Progress() {
    FEngines.front()->ShowOutputProgress(MP3Out1);
}

void TForm1::VorbisOut1Done() {
    FEngines.front()->StageEnded(VorbisOut1);
}

void TForm1::VorbisOut1Progress() {
    FEngines.front()->ShowOutputProgress(VorbisOut1);
}

void TForm1::FLACOut1Done() {
    FEngines.front()->StageEnded(FLACOut1);
}

void TForm1::FLACOut1Progress() {
    FEngines.front()->ShowOutputProgress(FLACOut1);
}

void TForm1::OpusOut1Done() {
    FEngines.front()->StageEnded(OpusOut1);
}

void TForm1::OpusOut1Progress() {
    FEngines.front()->ShowOutputProgress(OpusOut1);
}

void TForm1::MP3ToWav1Done(bool Success) {
    FEngines.front()->DecoderEnded(Success);
}

void TForm1::MP3ToWav1Progress() {
    FEngines.front()->ShowDecoderProgress();
}
