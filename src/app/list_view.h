// The file list's model: rows (FileRow) with their six columns, selection and icon index, the columns'
// captions and widths, and the window's image list of row icons.
#pragma once

#include "app/controls.h"
#include "app/row_reasons.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a row's last route ended, or that it runs now. Set only by the row's route; the Status column shows it.
enum class TRowState { Waiting, Running, Done, Failed, Aborted, Skipped };

struct FileRow {
    std::string Name;
    // Column text: the running route's percentage, or the text of its outcome ("Done", "Failed" ...).
    std::string Status;
    std::string LengthText;
    std::string SizeText;
    std::string FormatText;
    std::string FullPath;
    // The folder the row was added from as a whole, FullPath being below it; empty for a file added alone.
    // "Keep folder structure" keeps the folders between them.
    std::string AddedFrom;
    bool Selected = false;
    int32_t ImageIndex = -1;
    TRowState State = TRowState::Waiting;
    // Why the last route failed, was aborted or skipped, or under which name it was done; the text of it is
    // the row's tooltip (empty for none).
    TRowReason Reason = TRowReason::None;
    std::string ErrorText;
    // What a route that ended done tells besides ("2 damaged frames skipped"); empty for nothing.
    std::string Warning;

    // The text of column 0 ("Name") to 5 ("Full path").
    const std::string& ColumnText(int32_t Column) const;
};

struct TListColumn {
    std::string Caption;
    int32_t Width;
};

// A row's icon as the desktop names it (a theme icon name, or a file whose icon the desktop shows).
using TIconName = std::string;

class TListView : public TControl {
public:
    enum : int32_t { colName = 0, colStatus, colLength, colSize, colFormat, colFullPath };
    static constexpr std::array<int32_t, 6> InitialWidths{200, 50, 50, 80, 130, 79};

    TListView();

    std::vector<FileRow>& Rows() { return FRows; }
    const std::vector<FileRow>& Rows() const { return FRows; }
    int32_t Count() const { return static_cast<int32_t>(FRows.size()); }
    FileRow& Row(int32_t Index) { return FRows.at(static_cast<size_t>(Index)); }
    // Index of the first selected row, -1 when none is selected.
    int32_t FirstSelected() const;
    void SelectOnly(int32_t Index);

    std::array<TListColumn, 6>& Columns() { return FColumns; }
    const std::array<TListColumn, 6>& Columns() const { return FColumns; }
    void SetColumnWidth(int32_t Column, int32_t Width);

    std::vector<TIconName>& Images() { return FImages; }

    // Tells the listeners that rows, columns or images changed (after a batch of edits).
    void RowsChanged() { Changed(); }

    // The row whose Name the front end is to edit in place, -1 when none.
    int32_t EditingRow = -1;
    // The user finished editing row Index's Name in place: it becomes the row's output base name, made safe
    // as one file name ("AC/DC" reads "AC-DC", ".." cannot leave the output folder).
    void EditRowName(int32_t Index, const std::string& Name);

    // The user clicked the header of Column (colName ... colFullPath): runs OnColumnClick when enabled.
    void ColumnClick(int32_t Column);
    std::function<void(int32_t Column)> OnColumnClick;
    // The user asked for the pop-up menu: OnContextPopup runs before it shows.
    void ContextPopup();
    std::function<void()> OnContextPopup;

private:
    std::vector<FileRow> FRows;
    std::array<TListColumn, 6> FColumns;
    std::vector<TIconName> FImages;
};
