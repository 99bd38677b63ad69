// TRowRoute: one row's conversion as the main window runs it. Its stages in order, each wiring a source and
// its converter chain to a destination (the output file or the staging stream); the settings it sets aside
// while it runs and restores at its end; the staging stream between two stages; the temporary file the
// output is written under and renamed from; and the outcome it gives its row.
#pragma once

#include "app/list_view.h"
#include "app/output_paths.h"
#include "app/route_plan.h"
#include "app/row_tags.h"
#include "app/staging_stream.h"
#include "converters/loudness_meter.h"
#include "converters/replay_gain.h"
#include "platform/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

class TComponent;
class TAudioInput;

// Which of a row's planned stages its route runs. A row whose volume is adjusted to its album's gain runs
// its first pass (measuring, up to the discarding stage) in a route of its own, and the rest once every row
// of the job has been measured.
enum class TRoutePass { Whole, First, Second, None };

struct TRouteStage {
    // The output or the decoder that runs the stage; its end tells the route to take its next step.
    TComponent* Runner = nullptr;
    // Wires the stage and starts it once the stage before it ended well; raises when it cannot start, and
    // ends the route itself when it refuses the source.
    std::function<void()> Start;
};

// A written file's move to its final name, which may run on another thread than its route: the rename
// over an existing file can wait for the file system to flush it.
struct TOutputCommit {
    int32_t Row = -1;
    std::string WritePath;
    // The file renamed over: OutputPath, or where a link of that name points.
    std::string CommitPath;
    // The final name; with "Keep both", the next free one when another run took it first.
    std::string OutputPath;
    std::string NumberedFrom;
    TExistingOutputs Existing = TExistingOutputs::Replace;
    // WritePath is a file made for this commit, to be removed when the rename fails.
    bool Owned = false;
    // The rename found a file of the final name that it may not replace.
    bool FoundOutput = false;

    // Removes WritePath when it is a file made for this commit.
    void Discard() const;
    // Renames WritePath over CommitPath (never over a file there unless Existing is Replace); false with the
    // system's reason in Error when that failed, the written file then removed.
    bool Run(std::string& Error);
};

class TRowRoute {
public:
    TRowRoute(int32_t ARow, std::string ASourcePath, std::string AOutputPath);
    ~TRowRoute();
    TRowRoute(const TRowRoute&) = delete;
    TRowRoute& operator=(const TRowRoute&) = delete;

    const int32_t Row;
    const std::string SourcePath;
    // The name the converted file gets when the whole route succeeded; with "Keep both", the next free one
    // when another run took it first.
    std::string OutputPath;
    // The name the row writes when no other writer takes it first; OutputPath differs from it when another
    // row of the job, or another run, did.
    std::string RowOutputPath;
    // The name free names are numbered from ("x.ext" for "x (2).ext").
    std::string NumberedFrom;

private:
    // OutputPath, or the file a link of that name points to.
    std::string FCommitPath;
    // WritePath is a file this route made and has not yet renamed.
    bool FOwnsWritePath = false;
    // The source as the route found it: a file already short then is damaged, not changed.
    struct stat FSourceStat {};
    bool FSourceStatKnown = false;

public:
    // Where the last stage writes: a temporary file this route made beside OutputPath, or OutputPath itself
    // when that names something other than a regular file (a device or a pipe takes the data as it comes).
    // Empty until CreateWritePath.
    std::string WritePath;
    // Makes WritePath, once the route knows it will write.
    void CreateWritePath();

    std::vector<TRouteStage> Stages;
    // What the finished file is given before its rename.
    TRowTags Tags;
    size_t CurrentStage = 0;
    // The source reading the row's own file in the running stage: when the stage ends it must have
    // delivered what it announced, or the file changed under it.
    TAudioInput* FileSource = nullptr;
    // Damaged frames the route's decoders skipped; the decoder ended without one frame of audio.
    int64_t DamagedFrames = 0;
    bool DecodedNothing = false;

    // WAV data made by a first stage and read back by the second.
    std::unique_ptr<TStagingStream> StagingStream;
    // A new, empty StagingStream: memory up to MemoryBound bytes, then a temporary file beside the output
    // (in the system's temporary folder when the output is no regular file).
    TStagingStream& BeginStaging(int64_t MemoryBound);
    // The option pages' values as the row started, and the stages planned from them.
    TConversionSettings Settings;
    TRoutePlan Plan;
    // The loudness of the row's audio, once a route that measured it for ReplayGain is done.
    std::optional<TLoudnessMeasure> Loudness;
    TRoutePass Pass = TRoutePass::Whole;
    // The stages of the row's other pass, before or after these: the route's fraction covers both.
    size_t StagesBefore = 0;
    size_t StagesAfter = 0;
    // What the discarding stage of an adjusted volume measured.
    std::optional<TLoudnessMeasure> FirstPass;
    // The album's gain a second pass applies; without it, the track's gain of FirstPass.
    std::optional<TReplayGain> Volume;
    // The gain an adjusted volume applies (none for silence: unchanged).
    TReplayGain AppliedVolume() const;

    // The outcome the route gives its row (the reason goes on the row).
    TRowState State = TRowState::Running;
    bool Ended() const { return State != TRowState::Running; }
    // The end has been handled: outcome given, file kept or removed, staging released.
    bool Closed = false;
    const TRouteStage* Stage() const {
        return CurrentStage < Stages.size() ? &Stages[CurrentStage] : nullptr;
    }

    // Keeps Restore to be run once: at the end of the stage that needed the change, or of the route.
    void SetAside(std::function<void()> Restore);
    void RestoreSetAside();

    // What is done with a file of the output's name; with Skip and Keep both the route never replaces one.
    TExistingOutputs Existing = TExistingOutputs::Replace;

    // The commit of the written file, which from now on owns it (the route removes it no more).
    TOutputCommit HandOverCommit();
    // Whether the source file's size or modification time differs from the route's start.
    bool SourceChanged() const;
    // Removes the temporary file, whatever it holds; an earlier file of the final name stays.
    void DiscardOutput();

private:
    std::vector<std::function<void()>> FSetAside;
};
