/*
 * Reports the outcome of each file as text or as a line of JSON and counts the outcomes for a
 * closing summary. Write updates the counts, formats the entry with TextLine or JsonLine and
 * flushes it, turning to the error stream when the main one has failed. Only Write changes the
 * counts, so Summary covers the entries written before it is called.
 */
#include "cli/report_writer.h"

#include "cli/terminal_text.h"

#include <cstdio>
#include <ostream>

namespace {

std::string JsonString(const std::string& Text) {
    std::string json = "\"";
    for (size_t i = 0; i < Text.size();) {
        char32_t character = 0;
        const size_t length = Utf8SequenceAt(Text, i, character);
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(Text[i]));
            json += escape;
            ++i;
            continue;
        }
        if (character == '"' || character == '\\') {
            json += '\\';
            json += static_cast<char>(character);
        } else if (character == '\n') {
            json += "\\n";
        } else if (character == '\t') {
            json += "\\t";
        } else if (character < 0x20 || character == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
            json += escape;
        } else {
            // Copies the whole sequence, which may be several bytes, so i must advance by length.
            json.append(Text, i, length);
        }
        i += length;
    }
    return json + "\"";
}

const char* OutcomeName(TReportOutcome Outcome) {
    switch (Outcome) {
    case TReportOutcome::Done:
        return "done";
    case TReportOutcome::Planned:
        return "planned";
    case TReportOutcome::Exists:
    case TReportOutcome::Skipped:
        // An output that exists and a file skipped for another cause share this name; the reason
        // tells them apart.
        return "skipped";
    case TReportOutcome::Failed:
        break;
    }
    return "failed";
}

} // namespace

TReportWriter::TReportWriter(std::ostream& Lines, std::ostream& Errors, TReportFormat Format, bool ErrorsOnly,
                             bool DryRun)
    : FLines(Lines), FErrors(Errors), FFormat(Format), FErrorsOnly(ErrorsOnly), FDryRun(DryRun) {}

std::string TReportWriter::TextLine(const TReportEntry& Entry) {
    const std::string source = EscapedForLine(Entry.Source);
    std::string line;
    switch (Entry.Outcome) {
    case TReportOutcome::Done:
        line = "done " + source + " -> " + EscapedForLine(Entry.Output);
        // A note such as the numbered name a clash within the job gave the file.
        if (!Entry.Reason.empty())
            line += " (" + EscapedForLine(Entry.Reason) + ")";
        break;
    case TReportOutcome::Planned:
        line = "would convert " + source + " -> " + EscapedForLine(Entry.Output);
        break;
    case TReportOutcome::Exists:
    case TReportOutcome::Skipped:
        line = "skipped " + source + ": " + EscapedForLine(Entry.Reason);
        break;
    case TReportOutcome::Failed:
        line = "failed " + source + ": " + EscapedForLine(Entry.Reason);
        break;
    }
    // Each warning gets a line of its own that repeats the source, so one entry can take several
    // lines.
    for (const std::string& warning : Entry.Warnings)
        line += "\nwarning " + source + ": " + EscapedForLine(warning);
    return line;
}

std::string TReportWriter::JsonLine(const TReportEntry& Entry) {
    std::string warnings;
    for (const std::string& warning : Entry.Warnings)
        warnings += (warnings.empty() ? "" : ",") + JsonString(warning);
    char seconds[32];
    // JSON needs a point here. The decimal sign follows LC_NUMERIC, which main leaves alone by
    // setting only LC_CTYPE.
    std::snprintf(seconds, sizeof seconds, "%.3f", Entry.Seconds);
    return "{\"source\":" + JsonString(Entry.Source) +
           ",\"output\":" + (Entry.Output.empty() ? "null" : JsonString(Entry.Output)) + ",\"outcome\":\"" +
           OutcomeName(Entry.Outcome) +
           "\",\"reason\":" + (Entry.Reason.empty() ? "null" : JsonString(Entry.Reason)) + ",\"warnings\":[" +
           warnings + "],\"seconds\":" + seconds + "}";
}

void TReportWriter::Write(const TReportEntry& Entry) {
    // Counted before the ErrorsOnly test, so the summary includes files whose lines are held back.
    // Planned files share the counter of converted ones.
    switch (Entry.Outcome) {
    case TReportOutcome::Done:
    case TReportOutcome::Planned:
        ++FConverted;
        break;
    case TReportOutcome::Exists:
    case TReportOutcome::Skipped:
        ++FSkipped;
        break;
    case TReportOutcome::Failed:
        ++FFailed;
        break;
    }
    // Skipped files count as trouble too, so ErrorsOnly still shows them.
    const bool trouble = Entry.Outcome != TReportOutcome::Done && Entry.Outcome != TReportOutcome::Planned;
    if (FErrorsOnly && !trouble)
        return;
    if (FLines) {
        FLines << (FFormat == TReportFormat::JsonLines ? JsonLine(Entry) : TextLine(Entry)) << '\n';
        // A closed pipe may show only when the buffer is written out. Flushing now lets the test
        // below catch the very entry that was lost; it and the later ones then go to the error
        // stream, as text even in JSON mode.
        FLines.flush();
    }
    // What the reader of the lines can no longer learn is said where it still can be.
    if (!FLines)
        FErrors << TextLine(Entry) << '\n' << std::flush;
}

std::string TReportWriter::Summary(double Seconds) const {
    // In a dry run the same counter holds the planned files, hence the other wording.
    std::string counts = std::to_string(FConverted) + (FDryRun ? " to convert, " : " converted, ") +
                         std::to_string(FFailed) + " failed, " + std::to_string(FSkipped) + " skipped";
    // A dry run converts nothing: its time says nothing.
    if (FDryRun)
        return counts;
    char time[32];
    std::snprintf(time, sizeof time, " in %.1f s", Seconds);
    return counts + time;
}
