// The rows' last outcomes in words for the window: which rows failed or ended with a warning, the report
// "Show errors" shows, and the first failed row that the line under the list names.
#pragma once

#include "app/list_view.h"

#include <string>
#include <vector>

// A row whose last route was skipped or aborted, or ended well with a reason to tell.
bool RowWarned(const FileRow& Row);

// The row's tooltip: why its last route ended as it did, and what a route that ended done tells besides.
std::string RowOutcomeText(const FileRow& Row);

// Each failed row, then each warned row: its file, what happened and why, one block per row, as plain
// text that can be copied. "No file failed." when there is none.
std::string RowOutcomesReport(const std::vector<FileRow>& Rows);

// The first row of the list whose last route failed, nothing when none did.
const FileRow* FirstFailedRow(const std::vector<FileRow>& Rows);
