/*
 * Carries one command-line conversion from the list of names to the exit status. Run builds a
 * TForm1 model, turns the files into its rows and claims the output names for the whole list
 * before the first engine starts, since names and album groups depend on all files together. One
 * loop then hands waiting files to free slots, each with an engine of its own, and pumps the main
 * thread's messages until nothing is left. FFiles holds the outcome of each input and stops
 * growing after AddFiles, so that slots and the queue can refer to files by index.
 */
#include "cli/batch_converter.h"

#include "app/form1.h"
#include "app/form2.h"
#include "app/left_out_files.h"
#include "app/output_paths.h"
#include "app/settings_file.h"
#include "app/source_kinds.h"
#include "cli/cli_services.h"
#include "cli/cli_settings.h"
#include "cli/file_arguments.h"
#include "cli/option_setter.h"
#include "cli/output_names.h"
#include "cli/progress_line.h"
#include "cli/temporary_files.h"
#include "codecs/mp3_to_wav.h"
#include "pipeline/audio_output.h"
#include "platform/main_thread.h"
#include "platform/streams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The handler only sets the flag. The stop itself happens in Run, at the top of its loop or in the
// callback of the album volume measurement.
std::atomic<bool> TBatchConverter::InterruptRequested{false};

// Pairs an engine with the file it is busy with. Run keeps slots by pointer because each engine's
// OnMessage holds a reference to its slot, which must stay valid while FSlots grows.
struct TBatchConverter::TSlot {
    TConversionEngine* Engine = nullptr;
    // What the engine said while its file started.
    std::vector<std::string> Messages;
    // The file this engine converts now, -1 when it is free.
    int32_t File = -1;
    // Where it writes now, for a signal to remove.
    std::string TemporaryPath;
};

namespace {

// When the path of the executable cannot be had, the current folder serves instead and the run
// goes on.
std::string ProgramFolder() {
    try {
        return std::filesystem::path(ProgramExecutablePath()).parent_path().string();
    } catch (const std::exception&) {
        return std::filesystem::current_path().string();
    }
}

// Why a file cannot be read at all, empty when it can.
std::string UnreadableReason(const std::string& Path) {
    // The calls with an error code return false instead of throwing, so a missing path passes both
    // tests and gets its reason from the failed open further down.
    std::error_code error;
    if (std::filesystem::is_directory(Path, error))
        return "it is a folder";
    // A missing path is no regular file either, so existence is asked first to keep it from
    // getting this reason.
    if (std::filesystem::exists(Path, error) && !std::filesystem::is_regular_file(Path, error))
        return "it is not a regular file";
    // Opening also finds what the tests above cannot, such as a missing permission. Nothing is
    // read, and the probe closes at the end of the block.
    try {
        TFileStream probe(Path, fmOpenRead);
    } catch (const std::exception& E) {
        return E.what();
    }
    return {};
}

// Seconds of audio in the file, as the file list reads them; at least a little, so that every file counts.
double AudioSecondsOf(const std::string& Path) {
    // A file of no known kind, or one whose header gives no play time, counts as 0.0 and is raised
    // to 0.1 seconds.
    const TSourceKind* kind = SourceKindOf(Path);
    const std::optional<double> seconds = kind != nullptr ? kind->ReadHeader(Path).PlayTime : std::nullopt;
    return std::max(seconds.value_or(0.0), 0.1);
}

// The columns of the terminal on standard error, else of $COLUMNS, else 80.
size_t TerminalWidth() {
    // The call fails when standard error is not a terminal, and some terminals report 0 columns;
    // both cases go on to the environment.
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    // strtol gives 0 for text that is no number, so such a value of COLUMNS ends at 80 like a
    // missing one.
    const long value = columns != nullptr ? std::strtol(columns, nullptr, 10) : 0;
    return value > 0 ? static_cast<size_t>(value) : 80;
}

} // namespace

// The writer takes its format and filters from Options as given, before MakeForm merges the
// settings into FOptions.
TBatchConverter::TBatchConverter(const TCliOptions& Options, std::ostream& Report, std::ostream& Progress,
                                 bool ShowProgress)
    : FOptions(Options), FProgress(Progress),
      FWriter(Report, Progress, Options.Report == "jsonl" ? TReportFormat::JsonLines : TReportFormat::Text,
              Options.ErrorsOnly, Options.DryRun),
      FShowProgress(ShowProgress) {}

// Defined here because the header only declares TForm1, TForm2 and TSlot, and unique_ptr needs the
// full types to delete them.
TBatchConverter::~TBatchConverter() = default;

void TBatchConverter::MakeForm() {
    // FTags refers to the form and is declared after it in the class, so it is destroyed first.
    FForm = std::make_unique<TForm1>(FServices);
    FTags = std::make_unique<TForm2>(*FForm);
    FForm->ProgramFolder = ProgramFolder();
    // The command line waits for the components' completions instead of sleeping out each pause.
    FForm->WakeOnCompletion = true;
    // Without a progress display nobody reads the percentages: the workers need not wait to report them.
    FForm->SetProgressReports(FShowProgress);
    // No FormCreate: the window's settings file is read only when --settings asks for it, and what it gives
    // serves the whole run as if given.
    FOptions = WithSettings(FOptions, FForm->SettingsFileName());
    // The folder is read back from the form after the options are applied, so FOutputFolder is the
    // one the form holds, whether it came from an option, the settings or a default.
    ApplyOptions(*FForm, FOptions);
    FOutputFolder = FForm->OutputFolderEdit.Text();
}

void TBatchConverter::AddFiles() {
    TForm1& form = *FForm;
    std::vector<std::string> names = FOptions.Files;
    if (FOptions.FilesFrom) {
        const std::vector<std::string> listed = ReadFileList(*FOptions.FilesFrom, FOptions.NulSeparated);
        names.insert(names.end(), listed.begin(), listed.end());
    }
    const std::vector<TFileArgument> arguments = ExpandFolders(names, FOutputFolder);
    // Files named one by one keep their folders below the base, by default the folder common to them.
    std::string base;
    if (FOptions.KeepTree) {
        std::vector<std::string> named;
        for (const TFileArgument& argument : arguments)
            if (argument.AddedFrom.empty() && !argument.EmptyFolder)
                named.push_back(argument.Path);
        base = FOptions.Base ? *FOptions.Base : CommonFolder(named);
    }
    // Identities of the files met so far, which catch one file given under two different names.
    std::set<std::string> listed;
    for (const TFileArgument& argument : arguments) {
        const std::string& path = argument.Path;
        TFileResult file;
        file.Input = path;
        // The first test that applies settles the input. The insertion into the set is reached
        // only when AcceptFile agrees, and it records the file, so a later name of the same file
        // is refused as listed twice.
        if (!argument.Unreadable.empty()) {
            file.Outcome = TOutcome::Skipped;
            file.Reason = argument.Unreadable;
        } else if (argument.EmptyFolder) {
            file.Outcome = TOutcome::Skipped;
            file.Reason = NothingBelowReason;
        } else if (!TForm1::HasSupportedExtension(path)) {
            file.Outcome = TOutcome::Skipped;
            file.Reason = UnknownKindReason;
        } else if (!form.AcceptFile(path) || !listed.insert(FileIdentity(path)).second) {
            file.Outcome = TOutcome::Skipped;
            file.Reason = ListedTwiceReason;
        } else if (const std::string reason = UnreadableReason(path); !reason.empty()) {
            file.Outcome = TOutcome::Skipped;
            file.Reason = reason;
        } else {
            // The count before adding is also the index the new row gets.
            const int32_t before = form.ListView1.Count();
            try {
                form.AddFileRow(path);
                form.RemoveEmptyRows();
            } catch (const std::exception& E) {
                file.Reason = E.what();
            }
            // RemoveEmptyRows can take the new row away again without an exception, so the count
            // decides whether the file got in.
            if (form.ListView1.Count() > before && file.Reason.empty()) {
                file.Row = before;
                form.ListView1.Row(before).AddedFrom = argument.AddedFrom.empty() ? base : argument.AddedFrom;
            } else {
                // Drops whatever a failed attempt left behind, so that the next file's index again
                // equals the count.
                form.ListView1.Rows().resize(static_cast<size_t>(before));
                file.Outcome = TOutcome::Skipped;
                if (file.Reason.empty())
                    file.Reason = RefusalOf(SourceKindOf(path)->ReadHeader(path));
            }
        }
        // Skipped files are kept as well, because Run's exit status looks at every entry.
        FFiles.push_back(file);
        if (file.Outcome == TOutcome::Skipped)
            Report(FFiles.back());
    }
}

void TBatchConverter::StartRow(TSlot& Slot, TFileResult& File) {
    TConversionEngine& engine = *Slot.Engine;
    // File must be an element of FFiles itself, not a copy: its index comes from the distance to
    // the first element.
    Slot.File = static_cast<int32_t>(&File - FFiles.data());
    // The progress line's clock starts with the first conversion, so listing files and measuring
    // albums do not count in it.
    if (FStarted == TClock::time_point{})
        FStarted = TClock::now();
    File.Started = TClock::now();
    // Cleared before RouteRow, so that what the engine says while routing belongs to this file.
    Slot.Messages.clear();
    // A file that cannot be routed fails alone; the others go on.
    engine.RouteRow(File.Row);
    File.Output = engine.Route ? engine.Route->OutputPath : File.Target;
    // Without a route nothing is being written, and there is no temporary file to register.
    if (engine.Route) {
        Slot.TemporaryPath = engine.Route->WritePath;
        TemporaryFiles::Remember(Slot.TemporaryPath, engine.Route->OutputPath);
    }
}

void TBatchConverter::FinishRow(TSlot& Slot) {
    TFileResult& file = FFiles[static_cast<size_t>(Slot.File)];
    // From here the progress line no longer counts the file as running, and its whole length goes
    // into FSecondsDone instead: a file of 200 seconds last shown at half counted 100 and now
    // counts 200.
    Slot.File = -1;
    TemporaryFiles::Forget(std::exchange(Slot.TemporaryPath, {}));
    file.Warnings = std::exchange(Slot.Messages, {});
    ++FConverted;
    FSecondsDone += file.Seconds;
    const FileRow& row = FForm->ListView1.Row(file.Row);
    switch (row.State) {
    case TRowState::Done:
        file.Outcome = TOutcome::Done;
        if (Slot.Engine->Route)
            file.Output = Slot.Engine->Route->OutputPath;
        // These two reasons accompany a file that was converted, so their text goes into the
        // report as a remark and the outcome stays Done.
        file.Reason = row.Reason == TRowReason::WrittenAs || row.Reason == TRowReason::NoAlbumGain
                          ? row.ErrorText
                          : std::string();
        if (!row.Warning.empty())
            file.Warnings.push_back(row.Warning);
        break;
    case TRowState::Skipped:
        // The two outcomes are kept apart because Run's exit status accepts an existing output but
        // no other skip.
        file.Outcome = row.Reason == TRowReason::Exists ? TOutcome::Exists : TOutcome::Skipped;
        file.Reason = file.Outcome == TOutcome::Exists ? file.Output + " exists" : row.ErrorText;
        break;
    case TRowState::Aborted:
        file.Outcome = TOutcome::Failed;
        file.Reason = "aborted";
        break;
    default:
        // A row in any other state did not finish. It gets a general reason when it has no text of
        // its own, so a failure is not reported without one.
        file.Outcome = TOutcome::Failed;
        file.Reason = row.ErrorText.empty() ? "the conversion did not finish" : row.ErrorText;
        break;
    }
    Report(file);
}

void TBatchConverter::Report(const TFileResult& File) {
    // Report and progress may share one terminal, so the progress line is wiped before the report
    // line is written.
    ShowProgress(true);
    TReportEntry entry;
    entry.Source = File.Input;
    // A file that failed before it started has no Output yet and is reported under its Target;
    // both are empty for files refused in AddFiles.
    entry.Output = File.Output.empty() ? File.Target : File.Output;
    entry.Reason = File.Reason;
    entry.Warnings = File.Warnings;
    if (File.Started != TClock::time_point{})
        entry.Seconds = std::chrono::duration<double>(TClock::now() - File.Started).count();
    switch (File.Outcome) {
    case TOutcome::Done:
        entry.Outcome = TReportOutcome::Done;
        break;
    case TOutcome::Planned:
        entry.Outcome = TReportOutcome::Planned;
        break;
    case TOutcome::Exists:
        entry.Outcome = TReportOutcome::Exists;
        break;
    case TOutcome::Skipped:
        entry.Outcome = TReportOutcome::Skipped;
        break;
    default:
        entry.Outcome = TReportOutcome::Failed;
        break;
    }
    FWriter.Write(entry);
}

void TBatchConverter::ShowProgress(bool Clear) {
    if (!FShowProgress)
        return;
    if (Clear) {
        // Carriage return and the erase sequence blank the line. Zero in FLastProgress means that
        // no line stands on the terminal, so a second clear writes nothing.
        if (FLastProgress != 0)
            FProgress << "\r\033[K" << std::flush;
        FLastProgress = 0;
        return;
    }
    // The lowest bit is set so that a drawn line never gets the tick 0, which stands for no line.
    const uint32_t now = GetTickCount() | 1;
    // At most one redraw in 100 ms, except right after a clear. The unsigned difference stays
    // right when the tick counter wraps around.
    if (FLastProgress != 0 && now - FLastProgress < 100)
        return;
    FLastProgress = now;
    TProgressFigures figures;
    figures.FilesFinished = FConverted;
    figures.FilesToConvert = FToConvert;
    figures.AudioSeconds = FSeconds;
    figures.AudioSecondsDone = FSecondsDone;
    figures.ElapsedSeconds = FStarted == TClock::time_point{}
                                 ? 0
                                 : std::chrono::duration<double>(TClock::now() - FStarted).count();
    for (const auto& slot : FSlots)
        if (slot->File >= 0) {
            const TFileResult& file = FFiles[static_cast<size_t>(slot->File)];
            // A running file counts in part: 0.25 of 80 seconds adds 20. The percentage is rounded
            // down, so 99.9 shows as 99.
            const double fraction = slot->Engine->RouteFraction();
            figures.AudioSecondsDone += fraction * file.Seconds;
            figures.Running.push_back({std::filesystem::path(file.Input).filename().string(),
                                       static_cast<int32_t>(std::floor(fraction * 100))});
        }
    FProgress << "\r\033[K" << ProgressLine(figures, TerminalWidth()) << std::flush;
}

void TBatchConverter::PrepareOutputs(std::vector<size_t>& Queue) {
    std::vector<size_t> kept;
    std::vector<std::string> outputs;
    kept.reserve(Queue.size());
    outputs.reserve(Queue.size());
    for (const size_t index : Queue) {
        TFileResult& file = FFiles[index];
        // An empty reason means that the name fits; any other text fails the file here and keeps
        // it out of the queue.
        file.Reason = TooLongNameError(file.Target);
        if (!file.Reason.empty()) {
            file.Outcome = TOutcome::Failed;
            Report(file);
            continue;
        }
        kept.push_back(index);
        outputs.push_back(file.Target);
    }
    Queue = std::move(kept);
    // A dry run ends in this block. The emptied queue leaves Run nothing to start, and the output
    // folder is not made.
    if (FOptions.DryRun) {
        const auto existing = FForm->ExistingOutputs();
        for (const size_t index : Queue) {
            TFileResult& file = FFiles[index];
            file.Outcome = TOutcome::Planned;
            if (existing == TExistingOutputs::Skip && NameTaken(file.Target)) {
                file.Outcome = TOutcome::Exists;
                file.Reason = file.Target + " exists";
            } else if (existing == TExistingOutputs::KeepBoth) {
                // Only Output changes; Target keeps the name the row was meant for.
                file.Output =
                    FreeOutputPath(file.Target, std::filesystem::path(file.Target).extension().string());
            }
            Report(file);
        }
        Queue.clear();
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(FOutputFolder, error);
    // Without the folder no output can be written, so every waiting file fails with the same
    // reason.
    if (error) {
        for (const size_t index : Queue) {
            FFiles[index].Outcome = TOutcome::Failed;
            FFiles[index].Reason = "Cannot create folder \"" + FOutputFolder + "\". " + error.message();
            Report(FFiles[index]);
        }
        Queue.clear();
        return;
    }
    // Done before any engine writes, so that no temporary file of this run can be taken for a
    // leftover.
    TemporaryFiles::RemoveStale(outputs);
}

int TBatchConverter::Run() {
    FBegan = TClock::now();
    MakeForm();
    AddFiles();

    std::vector<size_t> queue;
    for (size_t i = 0; i < FFiles.size(); ++i)
        if (FFiles[i].Outcome == TOutcome::Pending) {
            queue.push_back(i);
            // Only the progress line needs the lengths.
            if (FShowProgress) {
                FFiles[i].Seconds = AudioSecondsOf(FFiles[i].Input);
                FSeconds += FFiles[i].Seconds;
            }
        }
    FToConvert = static_cast<int32_t>(queue.size());
    const int32_t processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const size_t wanted = static_cast<size_t>(FOptions.Jobs.value_or(processors));
    // No more slots than files, but at least one: 8 processors and 3 files give 3 slots, an empty
    // queue gives 1.
    const size_t slots = std::max<size_t>(1, std::min(wanted, queue.size()));
    FForm->PrepareEngines(slots);
    for (size_t i = 0; i < slots; ++i) {
        FSlots.push_back(std::make_unique<TSlot>());
        TSlot& slot = *FSlots.back();
        slot.Engine = &FForm->Engine(i);
        slot.Engine->OnMessage = [&slot](const std::string& Text) { slot.Messages.push_back(Text); };
    }

    // No row writes over another's output: each engine writes the names claimed for the whole list.
    FForm->ClaimJobOutputs();
    // JobOutputs goes by row and the queue by file. The numbers differ once a file was skipped: if
    // file 0 was refused, file 1 has row 0.
    for (const size_t file : queue)
        FFiles[file].Target = FForm->JobOutputs[static_cast<size_t>(FFiles[file].Row)];
    PrepareOutputs(queue);
    // The albums are those of the files converted, whichever engine converts each.
    std::vector<int32_t> rows;
    rows.reserve(queue.size());
    for (const size_t file : queue)
        rows.push_back(FFiles[file].Row);
    FForm->GroupAlbums(rows);
    // Every file of an album measured before any is converted with the album's gain.
    if (FForm->AdjustsAlbumVolume())
        FForm->MeasureAlbumVolumes(rows, slots, [this] {
            // The AbortRequested test keeps the abort from being repeated each time the
            // measurement calls back.
            if (InterruptRequested && !FForm->AbortRequested)
                FForm->JvXPButton1Click();
        });
    // Rows writing one output run in list order, each after the one before it has ended, as in the window.
    const auto nextStartable = [&](std::vector<size_t>& Waiting) {
        // Takes the chosen file out of Waiting and returns its index in FFiles, or -1 when none
        // may start now.
        std::vector<std::string> waiting;
        std::vector<std::string> running;
        waiting.reserve(Waiting.size());
        running.reserve(FSlots.size());
        for (const size_t file : Waiting)
            waiting.push_back(FFiles[file].Target);
        for (const auto& slot : FSlots)
            if (slot->File >= 0)
                running.push_back(FFiles[static_cast<size_t>(slot->File)].Target);
        const std::optional<size_t> next = NextStartable(waiting, running);
        if (!next)
            return int64_t{-1};
        const size_t file = Waiting[*next];
        Waiting.erase(Waiting.begin() + static_cast<std::ptrdiff_t>(*next));
        return static_cast<int64_t>(file);
    };

    bool aborting = false;
    for (;;) {
        // The abort is sent once. After it no new file starts, while running ones still end
        // through FinishRow.
        if (InterruptRequested && !aborting) {
            aborting = true;
            FForm->JvXPButton1Click();
        }
        bool busy = false;
        // A row's outcome is in once its components are done and its file has its final name (and its
        // album's gains, when it was the album's last row).
        const auto converting = [this](const TSlot& Slot) {
            const int32_t row = FFiles[static_cast<size_t>(Slot.File)].Row;
            return Slot.Engine->Running() || FForm->ListView1.Row(row).State == TRowState::Running ||
                   FForm->WritingAlbumGain(row);
        };
        for (const auto& slot : FSlots) {
            if (slot->File >= 0) {
                slot->Engine->NoticeSilentStageEnds();
                if (!converting(*slot))
                    FinishRow(*slot);
            }
            // A row that ended at its start (an output that exists, skipped) frees its model at once.
            while (slot->File < 0 && !aborting) {
                const int64_t file = nextStartable(queue);
                if (file < 0)
                    break;
                StartRow(*slot, FFiles[static_cast<size_t>(file)]);
                if (converting(*slot))
                    break;
                FinishRow(*slot);
            }
            busy = busy || slot->File >= 0;
        }
        // After an abort the queue may still hold files; the loop ends once the slots are empty.
        if (!busy && (aborting || queue.empty()))
            break;
        ShowProgress(false);
        MainThread::ProcessMessages();
        // The wait is limited to 50 ms so that an interrupt and the progress line get their turn
        // even when no message arrives.
        MainThread::WaitForMessages(std::chrono::milliseconds(50));
        MainThread::ProcessMessages();
    }
    // What is still queued here was never started, so it is reported without a time.
    for (const size_t file : queue) {
        FFiles[file].Outcome = TOutcome::Failed;
        FFiles[file].Reason = "aborted";
        Report(FFiles[file]);
    }
    ShowProgress(true);
    if (!FOptions.Quiet)
        FProgress << FWriter.Summary(std::chrono::duration<double>(TClock::now() - FBegan).count()) << '\n'
                  << std::flush;
    // A second run over a library converts what is new; the rest being there is no failure.
    const bool allDone = std::all_of(FFiles.begin(), FFiles.end(), [](const TFileResult& File) {
        return File.Outcome == TOutcome::Done || File.Outcome == TOutcome::Planned ||
               File.Outcome == TOutcome::Exists;
    });
    return allDone ? 0 : 1;
}
