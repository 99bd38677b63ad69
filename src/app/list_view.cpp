/*
 * Keeps the file list's rows and columns and tells listeners of changes. The methods that alter
 * the selection, a width or a name end in Changed, while code that edits rows through the
 * accessors must call RowsChanged itself. Header clicks and menu requests go to the callbacks, if
 * set, while the list is enabled.
 */
#include "app/list_view.h"

#include "app/output_name_pattern.h"

const std::string& FileRow::ColumnText(int32_t Column) const {
    switch (Column) {
    case TListView::colStatus:
        return Status;
    case TListView::colLength:
        return LengthText;
    case TListView::colSize:
        return SizeText;
    case TListView::colFormat:
        return FormatText;
    case TListView::colFullPath:
        return FullPath;
    // Column 0 and numbers out of range both give the name.
    default:
        return Name;
    }
}

TListView::TListView()
    : FColumns{{{"Name", InitialWidths[0]},
                {"Status", InitialWidths[1]},
                {"length", InitialWidths[2]},
                {"size", InitialWidths[3]},
                {"format", InitialWidths[4]},
                {"Full path", InitialWidths[5]}}} {}

int32_t TListView::FirstSelected() const {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Selected)
            return static_cast<int32_t>(i);
    return -1;
}

void TListView::SelectOnly(int32_t Index) {
    // An index that matches no row, such as -1, clears the selection.
    for (size_t i = 0; i < FRows.size(); ++i)
        FRows[i].Selected = static_cast<int32_t>(i) == Index;
    Changed();
}

void TListView::SetColumnWidth(int32_t Column, int32_t Width) {
    if (Column < 0 || Column >= static_cast<int32_t>(FColumns.size()))
        return;
    FColumns[static_cast<size_t>(Column)].Width = Width;
    Changed();
}

void TListView::EditRowName(int32_t Index, const std::string& Name) {
    // Editing ends even when the row is gone by now.
    EditingRow = -1;
    if (Index >= 0 && Index < Count())
        Row(Index).Name = SafeFileName(Name);
    Changed();
}

void TListView::ColumnClick(int32_t Column) {
    if (Enabled() && OnColumnClick && Column >= colName && Column <= colFullPath)
        OnColumnClick(Column);
}

void TListView::ContextPopup() {
    if (Enabled() && OnContextPopup)
        OnContextPopup();
}
