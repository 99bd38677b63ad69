// The file list of the main window: adding files and folders (dialogs, dropped files) with their columns,
// removing, renaming, moving and sorting rows, the row icons and the column widths.
#include "app/form1.h"

#include "app/folder_files.h"
#include "app/left_out_files.h"
#include "app/source_kinds.h"
#include "platform/numbers.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace {

// The dialog matches the patterns in any letter case.
const char* const OpenDialogFilter =
    "All suported formats|*.mp3;*.ogg;*.wav;*.flac;*.opus;*.m4a;*.mp4;*.aac;*.alac;*.aif;*.aiff;*.aifc;*.wv;"
    "*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts|Mp3|*.mp3|Ogg|*.ogg|"
    "Wav|*.wav|Flac|*.flac|Opus|*.opus|M4a|*.m4a;*.mp4;*.aac;*.alac|Aiff|*.aif;*.aiff;*.aifc|"
    "Other formats|*.wv;*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts";
// Shown for a file the desktop offers no icon for.
const TIconName DefaultRowIcon = "audio-x-generic";

std::string FileNamePart(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Widens Column for Row's text, as the list does for its last row; columns only grow here.
void WidenColumnForRow(TForm1& Form, const FileRow& Row, int32_t Column) {
    const int32_t text = Form.Services.TextWidth(Row.ColumnText(Column));
    const int32_t margin = Column == TListView::colName ? 100 : text > 150 ? 150 : 50;
    int32_t& width = Form.ListView1.Columns()[static_cast<size_t>(Column)].Width;
    width = std::max(width, text + margin);
}

// Halves upwards, unlike every other rounding of the program. A damaged header may claim more seconds than
// the column's integer holds; those stay at its largest value instead of wrapping.
int32_t WholeSeconds(double Seconds) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(RoundHalfUp(Seconds), 0, std::numeric_limits<int32_t>::max()));
}

// What "length" (seconds of m'ss) and "size" (the kb) of a row stand for, so that they sort as numbers.
int64_t ColumnNumber(const FileRow& Row, int32_t Column) {
    const std::string& text = Row.ColumnText(Column);
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc())
        return 0;
    if (Column != TListView::colLength)
        return number;
    int64_t seconds = 0;
    if (at != end && *at == '\'')
        std::from_chars(at + 1, end, seconds);
    return number * 60 + seconds;
}

// A file to add, and the folder it was found below when a whole folder is added.
struct TNewFile {
    std::string Path;
    std::string AddedFrom;
};

// The files of one add, and what it left out before any file was looked at.
struct TAddition {
    std::vector<TNewFile> Files;
    std::vector<TLeftOut> LeftOut;
};

TAddition FilesOf(const std::vector<std::string>& Paths) {
    TAddition addition;
    addition.Files.reserve(Paths.size());
    for (const std::string& path : Paths)
        addition.Files.push_back({path, {}});
    return addition;
}

// Files of kinds the program does not read stay quiet in a folder; a folder without any that it reads does
// not.
void AppendFilesBelow(const std::string& Folder, TAddition& Addition) {
    const std::string root = WithoutTrailingSeparators(Folder);
    const size_t before = Addition.Files.size();
    const size_t refused = Addition.LeftOut.size();
    for (std::string& path : FilesBelow(root, &Addition.LeftOut))
        if (TForm1::HasSupportedExtension(path))
            Addition.Files.push_back({std::move(path), root});
    if (Addition.Files.size() == before && Addition.LeftOut.size() == refused)
        Addition.LeftOut.push_back({root, NothingBelowReason});
}

// Header receives what the file's header said, for the reason of a row that is dropped.
FileRow FilledRow(const std::string& Path, TSourceHeader& Header) {
    FileRow row;
    const std::string name = FileNamePart(Path);
    // The name without its extension, whatever the extension's length (".flac", ".opus").
    const TSourceKind* kind = SourceKindOf(Path);
    const size_t extension = kind != nullptr ? std::char_traits<char>::length(kind->Extension) : 4;
    row.Name = name.substr(0, name.size() > extension ? name.size() - extension : 0);
    // One read of the header gives the length and the format.
    Header = kind != nullptr ? kind->ReadHeader(Path) : TSourceHeader{};
    const int32_t seconds = Header.PlayTime ? WholeSeconds(*Header.PlayTime) : 0;
    const int32_t minutes = seconds / 60;
    const int32_t rest = seconds - 60 * minutes;
    row.LengthText = std::to_string(minutes) + (rest < 10 ? "'0" : "'") + std::to_string(rest);
    row.SizeText = std::to_string(TForm1::FileSizeKb(Path)) + " kb";
    row.FormatText = Header.Description;
    row.FullPath = Path;
    return row;
}

// The line under the list tells about rows that may be gone: once rows come or go it says nothing.
void ClearJobStatus(TForm1& Form) {
    Form.JobStatusText.SetCaption({});
    Form.ShowErrorsLink.SetVisible(false);
}

// Adds the acceptable files in the order given, then drops the rows whose information was unusable. A file
// whose information cannot be read gets no row. Whatever the add leaves out is told in one message. The
// list is told once, and the columns end as wide as a refresh after each row would make them, so an add
// costs what its files cost however many there are.
void AddFiles(TForm1& Form, TAddition Addition) {
    TListView& list = Form.ListView1;
    const int32_t first = list.Count();
    // AcceptFile's rule, with the listed paths looked up in a set rather than row by row.
    std::unordered_set<std::string> listed;
    for (const FileRow& row : list.Rows())
        listed.insert(row.FullPath);
    std::vector<TLeftOut>& leftOut = Addition.LeftOut;
    for (const TNewFile& file : Addition.Files) {
        if (!TForm1::HasSupportedExtension(file.Path)) {
            leftOut.push_back({file.Path, UnknownKindReason});
            continue;
        }
        if (listed.count(file.Path)) {
            leftOut.push_back({file.Path, ListedTwiceReason});
            continue;
        }
        try {
            TSourceHeader header;
            FileRow row = FilledRow(file.Path, header);
            // RemoveEmptyRows drops it below.
            if (row.LengthText == "0'00")
                leftOut.push_back({file.Path, RefusalOf(header)});
            row.AddedFrom = file.AddedFrom;
            list.Rows().push_back(std::move(row));
            listed.insert(file.Path);
        } catch (const std::exception& E) {
            leftOut.push_back({file.Path, E.what()});
        }
    }
    if (list.Count() > first) {
        ClearJobStatus(Form);
        for (int32_t i = first; i < list.Count(); ++i)
            for (const int32_t column : {TListView::colFullPath, TListView::colFormat, TListView::colName})
                WidenColumnForRow(Form, list.Row(i), column);
        Form.RefreshRowIcons();
    }
    Form.RemoveEmptyRows();
    if (!leftOut.empty())
        Form.Services.ShowMessage(LeftOutMessage(leftOut));
}

// Every removal refits the columns to the rows that are left.
template <typename Predicate> void RemoveRowsWhere(TForm1& Form, Predicate Remove) {
    std::vector<FileRow>& rows = Form.ListView1.Rows();
    const size_t before = rows.size();
    rows.erase(std::remove_if(rows.begin(), rows.end(), Remove), rows.end());
    if (rows.size() != before)
        ClearJobStatus(Form);
    Form.FitColumnsToRows();
}

// "+" and "-": a copy of the first selected row is inserted Offset places from it (at the end when that is
// outside the list), the row itself is deleted and the copy selected. Refused while a job runs: the rows
// must stay where the job reads them.
void MoveSelectedRow(TForm1& Form, int32_t Offset) {
    TListView& list = Form.ListView1;
    const int32_t position = list.FirstSelected();
    if (Form.JobRunning() || position < 0)
        return;
    int32_t target = position + Offset;
    if (target < 0 || target > list.Count())
        target = list.Count();
    std::vector<FileRow>& rows = list.Rows();
    const FileRow moved = rows[static_cast<size_t>(position)];
    rows.insert(rows.begin() + target, moved);
    rows.erase(rows.begin() + (target <= position ? position + 1 : position));
    list.SelectOnly(target <= position ? target : target - 1);
    Form.RefreshRowIcons();
}

} // namespace

void TForm1::BindFileList() {
    JvXPBar1Items0.OnClick = [this] { JvXPBar1Items0Click(); };
    JvXPBar1Items1.OnClick = [this] { JvXPBar1Items1Click(); };
    JvXPBar1Items3.OnClick = [this] { JvXPBar1Items3Click(); };
    Addfile1.OnClick = [this] { Addfile1Click(); };
    JvXPBar1Items5.OnClick = [this] { JvXPBar1Items5Click(); };
    Addfolder1.OnClick = [this] { Addfolder1Click(); };
    Editoutputname1.OnClick = [this] { Editoutputname1Click(); };
    Remove1.OnClick = [this] { Remove1Click(); };
    Removeall1.OnClick = [this] { Removeall1Click(); };
    JvXPButton5.OnClick = [this] { JvXPButton5Click(); };
    JvXPButton6.OnClick = [this] { JvXPButton6Click(); };
    ListView1.OnColumnClick = [this](int32_t Column) { ListView1ColumnClick(Column); };
    ListView1.OnContextPopup = [this] { ListView1ContextPopup(); };
    Remove1.SetEnabled(false);
    Removeall1.SetEnabled(false);
}

void TForm1::JvXPBar1Items0Click() {
    AddFiles(*this, FilesOf(Services.OpenFileDialog(OpenDialogFilter)));
}

void TForm1::Addfile1Click() {
    JvXPBar1Items0Click();
}

void TForm1::WMDropFiles(const std::vector<std::string>& Paths) {
    TAddition addition;
    for (const std::string& path : Paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error))
            AppendFilesBelow(path, addition);
        else
            addition.Files.push_back({path, {}});
    }
    AddFiles(*this, std::move(addition));
}

void TForm1::JvXPBar1Items5Click() {
    const std::optional<std::string> folder = Services.BrowseForFolder({});
    if (folder && !folder->empty())
        AddFolder(*folder);
}

void TForm1::Addfolder1Click() {
    JvXPBar1Items5Click();
}

void TForm1::AddFolder(const std::string& Folder) {
    TAddition addition;
    AppendFilesBelow(Folder, addition);
    AddFiles(*this, std::move(addition));
}

bool TForm1::AcceptFile(const std::string& Path) {
    if (!HasSupportedExtension(Path))
        return false;
    const std::vector<FileRow>& rows = ListView1.Rows();
    return std::none_of(rows.begin(), rows.end(), [&](const FileRow& Row) { return Row.FullPath == Path; });
}

bool TForm1::HasSupportedExtension(const std::string& Path) {
    return SourceKindOf(Path) != nullptr;
}

void TForm1::AddFileRow(const std::string& Path) {
    // Filled before it is appended, so a reader's error leaves no half-filled row behind.
    TSourceHeader header;
    ListView1.Rows().push_back(FilledRow(Path, header));
    ListView1.RowsChanged();
}

int32_t TForm1::FileDurationSeconds(const std::string& Path) {
    const TSourceKind* kind = SourceKindOf(Path);
    const std::optional<double> seconds = kind != nullptr ? kind->ReadHeader(Path).PlayTime : std::nullopt;
    return seconds ? WholeSeconds(*seconds) : 0;
}

std::string TForm1::FormatDescription(const std::string& Path) {
    const TSourceKind* kind = SourceKindOf(Path);
    return kind != nullptr ? kind->ReadHeader(Path).Description : std::string();
}

int32_t TForm1::FileSizeKb(const std::string& Path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(Path, error);
    if (error)
        return 0;
    return static_cast<int32_t>(std::min<std::uintmax_t>(
        bytes / 1024, static_cast<std::uintmax_t>(std::numeric_limits<int32_t>::max())));
}

void TForm1::RemoveEmptyRows() {
    std::vector<FileRow>& rows = ListView1.Rows();
    // While a job runs, the rows up to the one it converts stay where they are.
    const int32_t first = FJobRunning ? CurrentRow + 1 : 0;
    bool removed = false;
    for (int32_t i = ListView1.Count() - 1; i >= first; --i)
        if (rows[static_cast<size_t>(i)].LengthText == "0'00") {
            rows.erase(rows.begin() + i);
            removed = true;
        }
    if (removed) {
        ClearJobStatus(*this);
        FitColumnsToRows();
    }
}

void TForm1::RemoveSelectedRows() {
    if (FJobRunning)
        return;
    RemoveRowsWhere(*this, [](const FileRow& Row) { return Row.Selected; });
}

void TForm1::RemoveAllRows() {
    if (FJobRunning)
        return;
    RemoveRowsWhere(*this, [](const FileRow&) { return true; });
}

void TForm1::RemoveConvertedRows() {
    RemoveRowsWhere(*this, [](const FileRow& Row) { return Row.State == TRowState::Done; });
}

void TForm1::RefreshRowIcons() {
    std::vector<TIconName>& images = ListView1.Images();
    images.clear();
    if (ListView1.Count() > 0) {
        // Columns only grow here, and always for the last row: once is as good as once per row.
        WidenColumnsForLastRow(TListView::colFullPath);
        WidenColumnsForLastRow(TListView::colFormat);
        WidenColumnsForLastRow(TListView::colName);
    }
    for (int32_t i = 0; i < ListView1.Count(); ++i) {
        FileRow& row = ListView1.Row(i);
        TIconName icon = DefaultRowIcon;
        GetShellIcon(row.FullPath, icon);
        images.push_back(icon);
        row.ImageIndex = i;
    }
    ListView1.RowsChanged();
}

void TForm1::GetShellIcon(const std::string& Path, TIconName& Icon) {
    if (std::optional<std::string> icon = Services.FileIcon(Path))
        Icon = *icon;
}

void TForm1::WidenColumnsForLastRow(int32_t Column) {
    if (ListView1.Count() > 0)
        WidenColumnForRow(*this, ListView1.Rows().back(), Column);
}

void TForm1::FitColumnsToRows() {
    std::array<TListColumn, 6>& columns = ListView1.Columns();
    if (ListView1.Count() == 0) {
        for (size_t c = 0; c < columns.size(); ++c)
            columns[c].Width = TListView::InitialWidths[c];
    } else {
        const auto widest = [this](int32_t Column) {
            int32_t result = 0;
            for (const FileRow& row : ListView1.Rows())
                result = std::max(result, Services.TextWidth(row.ColumnText(Column)));
            return result;
        };
        columns[TListView::colFullPath].Width = widest(TListView::colFullPath) + 150;
        columns[TListView::colFormat].Width = widest(TListView::colFormat) + 50;
        columns[TListView::colName].Width = widest(TListView::colName) + 100;
    }
    ListView1.RowsChanged();
}

void TForm1::JvXPBar1Items1Click() {
    RemoveSelectedRows();
}

void TForm1::Remove1Click() {
    RemoveSelectedRows();
}

void TForm1::Removeall1Click() {
    RemoveAllRows();
}

void TForm1::JvXPBar1Items3Click() {
    RemoveAllRows();
}

void TForm1::FormKeyDown(bool DeleteHeld) {
    if (DeleteHeld)
        RemoveSelectedRows();
}

void TForm1::ListView1ContextPopup() {
    const bool removable = ListView1.Count() > 0 && !FJobRunning;
    Remove1.SetEnabled(removable);
    Removeall1.SetEnabled(removable);
    const int32_t selected = ListView1.FirstSelected();
    Opencontainingfolder1.SetEnabled(selected >= 0 && ListView1.Row(selected).State == TRowState::Done);
}

void TForm1::Editoutputname1Click() {
    const int32_t row = ListView1.FirstSelected();
    if (row < 0)
        return;
    ListView1.EditingRow = row;
    ListView1.RowsChanged();
}

void TForm1::JvXPButton5Click() {
    if (ListView1.Count() == 0) {
        // Over the "Actions" bar in this window's layout, where files are added.
        Services.MovePointerBy(20, -310);
        return;
    }
    MoveSelectedRow(*this, -1);
}

void TForm1::JvXPButton6Click() {
    MoveSelectedRow(*this, 2);
}

void TForm1::ListView1ColumnClick(int32_t Column) {
    if (FJobRunning)
        return;
    if (Column == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        SortColumn = Column;
        SortAscending = true;
    }
    std::vector<FileRow>& rows = ListView1.Rows();
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const FileRow& A, const FileRow& B) { return ListView1Compare(A, B) < 0; });
    ListView1.RowsChanged();
}

int32_t TForm1::ListView1Compare(const FileRow& Item1, const FileRow& Item2) const {
    int order = 0;
    if (SortColumn == TListView::colLength || SortColumn == TListView::colSize) {
        const int64_t first = ColumnNumber(Item1, SortColumn);
        const int64_t second = ColumnNumber(Item2, SortColumn);
        order = (first > second) - (first < second);
    } else {
        // Byte order, which for UTF-8 text is the order of the character codes.
        order = Item1.ColumnText(SortColumn).compare(Item2.ColumnText(SortColumn));
    }
    const int32_t sign = (order > 0) - (order < 0);
    return SortAscending ? sign : -sign;
}
