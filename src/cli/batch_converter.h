// The command line's conversion: the files pass the file list's rules of one main window model, then each
// is converted by one of its engines (one per file converted at the same time), and gets its line in the
// report.
#pragma once

#include "cli/cli_options.h"
#include "cli/cli_services.h"
#include "cli/report_writer.h"

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TForm1;
class TForm2;

class TBatchConverter {
public:
    TBatchConverter(const TCliOptions& Options, std::ostream& Report, std::ostream& Progress,
                    bool ShowProgress);
    ~TBatchConverter();

    // Converts every file; returns the exit status (0 all done or skipped for an existing output, 1 any other
    // skipped or failed). Raises TUsageError for an option value the window does not take or a list of
    // files that cannot be read, and the component's error when a codec library is missing.
    int Run();

    // Set from a signal handler: the running conversions stop as Abort does.
    static std::atomic<bool> InterruptRequested;

private:
    struct TSlot;
    // Planned: would be converted (a dry run). Exists: skipped, as asked, because its output is there
    // already.
    enum class TOutcome { Pending, Done, Planned, Exists, Skipped, Failed };
    struct TFileResult {
        std::string Input;
        TOutcome Outcome = TOutcome::Pending;
        // The file the row's output is meant for: rows of one target run one after the other.
        std::string Target;
        // The file it writes: Target, or the numbered name "Keep both" chose.
        std::string Output;
        std::string Reason;
        int32_t Row = -1;
        // Seconds of audio, for the progress line.
        double Seconds = 0;
        // When its conversion started, and what the model said meanwhile.
        std::chrono::steady_clock::time_point Started{};
        std::vector<std::string> Warnings;
    };
    using TClock = std::chrono::steady_clock;

    void MakeForm();
    void AddFiles();
    void StartRow(TSlot& Slot, TFileResult& File);
    void FinishRow(TSlot& Slot);
    void Report(const TFileResult& File);
    // Before any conversion: fails the files whose output name is too long, makes the output folder and
    // removes what killed runs left of these outputs; in a dry run, reports each file's output instead.
    void PrepareOutputs(std::vector<size_t>& Queue);
    void ShowProgress(bool Final);

    // As given, then with what --settings gives.
    TCliOptions FOptions;
    std::ostream& FProgress;
    TReportWriter FWriter;
    const bool FShowProgress;
    std::string FOutputFolder;
    std::vector<TFileResult> FFiles;
    TCliPlatformServices FServices;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TForm2> FTags;
    std::vector<std::unique_ptr<TSlot>> FSlots;
    uint32_t FLastProgress = 0;
    // What the progress line counts: the files to convert and their audio, and what has ended of them.
    int32_t FToConvert = 0;
    int32_t FConverted = 0;
    double FSeconds = 0;
    double FSecondsDone = 0;
    TClock::time_point FStarted{};
    TClock::time_point FBegan{};
};
