// TFileListWidget: the file list in report style, bound to its model (TListView): rows with their icons and
// error tooltips, column widths, selection, in-place editing of the Name, column clicks and the pop-up menu.
#pragma once

#include "app/list_view.h"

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

private:
    void ShowModel();
    void SelectionToModel();
    void ShowPopup(const QPoint& Position);

    TBinder& FBinder;
    QMenu* FPopup = nullptr;
    QHash<QString, QIcon> FIcons;
};
