// The run's report: one line for each file on standard output, as text ("done IN -> OUT") or as one JSON
// object a line, and the summary on standard error at the end.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

enum class TReportOutcome {
    Done,
    // Would be converted: a dry run.
    Planned,
    // Skipped, as asked, because its output is there already.
    Exists,
    Skipped,
    Failed
};

struct TReportEntry {
    std::string Source;
    // The file written, or that would be; empty when there is none.
    std::string Output;
    TReportOutcome Outcome = TReportOutcome::Done;
    std::string Reason;
    // What the conversion said besides its outcome, oldest first.
    std::vector<std::string> Warnings;
    // Seconds the file's conversion took.
    double Seconds = 0;
};

enum class TReportFormat { Text, JsonLines };

class TReportWriter {
public:
    // Lines gets the files' lines; once it cannot be written (a reader that went away), Errors gets them.
    // ErrorsOnly: only the files that failed or were skipped get their lines.
    TReportWriter(std::ostream& Lines, std::ostream& Errors, TReportFormat Format, bool ErrorsOnly,
                  bool DryRun);

    void Write(const TReportEntry& Entry);

    // "297 converted, 2 failed, 10 skipped in 21.6 s"; a dry run's: "3 to convert, 0 failed, 1 skipped".
    std::string Summary(double Seconds) const;

    // The text line of an entry, names and reason escaped (terminal_text.h).
    static std::string TextLine(const TReportEntry& Entry);
    // The JSON object of an entry; a name that is not UTF-8 keeps each stray byte as the code point
    // U+DC00 plus the byte (as Python's "surrogateescape" reads names), so that it reads back exactly.
    static std::string JsonLine(const TReportEntry& Entry);

private:
    std::ostream& FLines;
    std::ostream& FErrors;
    const TReportFormat FFormat;
    const bool FErrorsOnly;
    const bool FDryRun;
    // Converted, or to be converted in a dry run.
    int32_t FConverted = 0;
    int32_t FFailed = 0;
    int32_t FSkipped = 0;
};
