#include "app/row_outcomes.h"

#include <algorithm>

namespace {

const char* OutcomeWord(TRowState State) {
    switch (State) {
    case TRowState::Failed:
        return "Failed";
    case TRowState::Aborted:
        return "Aborted";
    case TRowState::Skipped:
        return "Skipped";
    default:
        return "Warning";
    }
}

void AppendRow(std::string& Report, const FileRow& Row) {
    if (!Report.empty())
        Report += "\n";
    Report += Row.FullPath + "\n";
    Report += std::string("    ") + OutcomeWord(Row.State);
    const std::string text = RowOutcomeText(Row);
    if (!text.empty())
        Report += ": " + text;
    Report += "\n";
}

} // namespace

bool RowWarned(const FileRow& Row) {
    return Row.State == TRowState::Skipped || Row.State == TRowState::Aborted ||
           (Row.State == TRowState::Done && (!Row.ErrorText.empty() || !Row.Warning.empty()));
}

std::string RowOutcomeText(const FileRow& Row) {
    if (Row.State != TRowState::Done || Row.Warning.empty())
        return Row.ErrorText;
    return Row.ErrorText.empty() ? Row.Warning : Row.ErrorText + "; " + Row.Warning;
}

std::string RowOutcomesReport(const std::vector<FileRow>& Rows) {
    std::string report;
    for (const FileRow& row : Rows)
        if (row.State == TRowState::Failed)
            AppendRow(report, row);
    for (const FileRow& row : Rows)
        if (RowWarned(row))
            AppendRow(report, row);
    return report.empty() ? "No file failed." : report;
}

const FileRow* FirstFailedRow(const std::vector<FileRow>& Rows) {
    const auto found = std::find_if(Rows.begin(), Rows.end(),
                                    [](const FileRow& Row) { return Row.State == TRowState::Failed; });
    return found == Rows.end() ? nullptr : &*found;
}
