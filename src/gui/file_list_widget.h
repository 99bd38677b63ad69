// TFileListWidget: the file list in report style, bound to its model (TListView): rows with their icons,
// marks on failed and warned rows and error tooltips, running rows' Status as a bar, column widths,
// selection, in-place editing of the Name, column clicks with the sort indicator and the pop-up menu. When
// the list is wider than its columns, "format" and "Full path" share the rest of its width.
#pragma once

#include "app/list_view.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

class QMenu;
class TBinder;

class TFileListWidget : public QTreeWidget {
public:
    TFileListWidget(TListView& AList, TBinder& ABinder, QWidget* Parent);

    // The menu shown at the pointer after the model has prepared it (OnContextPopup).
    void SetPopupMenu(QMenu* Menu) { FPopup = Menu; }
    // The icon a row icon name stands for: a file's own icon, else the desktop theme's icon of that name.
    QIcon IconFor(const TIconName& Name);

    TListView& List;
    // The column the list is sorted by and whether ascending, asked after a header click; nothing when the
    // click did not sort.
    std::function<std::optional<std::pair<int, bool>>()> SortState;

    // Where an item keeps its row's outcome mark and a running row's percentage (Status column).
    static constexpr int MarkRole = Qt::UserRole + 1;
    static constexpr int ProgressRole = Qt::UserRole + 2;
    // A running row's percentage as its Status shows it (0 before the first report).
    static std::optional<int> RunningPercent(const FileRow& Row);

protected:
    bool viewportEvent(QEvent* Event) override;

private:
    enum class TRowMark { None, Failed, Warned };
    void ShowModel();
    void ShowOutcome(QTreeWidgetItem& Item, const FileRow& Row);
    QIcon MarkIcon(TRowMark Mark) const;
    void ScrollToRunningRows();
    // Each column at its model's width, the last two with their share of the room left over.
    void ShowColumnWidths();
    void SelectionToModel();
    void ShowPopup(const QPoint& Position);

    TBinder& FBinder;
    QMenu* FPopup = nullptr;
    QHash<QString, QIcon> FIcons;
    // What each column is shown wider than its model's width.
    std::array<int, 6> FGrowth{};
    // While the user drags a column's edge, the shares stay as they are, so the edge follows the pointer.
    bool FUserResizing = false;
    int FShownRunningRow = -1;
};
