/*
 * Keeps a tree widget and its list model in step in both directions. A change in the model runs
 * ShowModel, which writes rows, marks, percentages and column widths into the items with the
 * signals of the widget and its header blocked, so that showing the model does not come back as
 * user input. Header clicks, name edits and the pop-up request go to the model through the
 * binder's Run, while selection and column widths are stored in it directly. Items and rows are
 * paired by index, and ShowOutcome hands the running percentage to the row delegate through an
 * item data role.
 */
#include "gui/file_list_widget.h"

#include "gui/binder.h"

#include "app/row_outcomes.h"

#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Only the Name is edited in place; the edited text goes to the model, which the row then shows. A running
// row's Status is drawn as a bar.
class TRowDelegate : public QStyledItemDelegate {
public:
    TRowDelegate(TListView& AList, TBinder& ABinder, QObject* Parent)
        : QStyledItemDelegate(Parent), FList(AList), FBinder(ABinder) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // ShowOutcome puts a percentage here for running rows and an invalid variant for the
        // others, which sends the cell back to the ordinary text painting.
        const QVariant percent = Index.data(TFileListWidget::ProgressRole);
        if (Index.column() != TListView::colStatus || !percent.isValid())
            return QStyledItemDelegate::paint(Painter, Option, Index);
        QStyleOptionProgressBar bar;
        bar.rect = Option.rect.adjusted(1, 2, -1, -2);
        bar.state = Option.state | QStyle::State_Horizontal;
        bar.palette = Option.palette;
        bar.fontMetrics = Option.fontMetrics;
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = percent.toInt();
        // The cell's own text is drawn, not the number, so a running row whose Status is no
        // percentage shows its words over an empty bar.
        bar.text = Index.data().toString();
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        // The option may come without a widget; the application's style draws the bar then.
        const QWidget* view = Option.widget;
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, Painter, view);
    }

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        // Qt marks whole items as editable, not single columns, so returning no editor here is
        // what keeps the other columns read-only.
        if (Index.column() != TListView::colName)
            return nullptr;
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }

    // The base method, which would write the text into the item, is not called: the cell changes
    // when the model does, so a name the model alters or refuses leaves no typed text behind.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        if (const auto* edit = qobject_cast<QLineEdit*>(Editor))
            FBinder.Run([&] { FList.EditRowName(Index.row(), edit->text().toStdString()); });
    }

private:
    TListView& FList;
    TBinder& FBinder;
};

} // namespace

TFileListWidget::TFileListWidget(TListView& AList, TBinder& ABinder, QWidget* Parent)
    : QTreeWidget(Parent), List(AList), FBinder(ABinder) {
    setObjectName("ListView1");
    // FGrowth has six entries and is indexed by column, so the model may have at most six columns.
    setColumnCount(static_cast<int>(List.Columns().size()));
    QStringList captions;
    for (const TListColumn& column : List.Columns())
        captions << QString::fromStdString(column.Caption);
    setHeaderLabels(captions);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets Qt measure one row instead of all of them, which matters for long lists.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(16, 16));
    // Sorting by Qt would reorder the items and break their pairing with the model's rows by
    // index; the model sorts itself in ColumnClick.
    setSortingEnabled(false);
    setItemDelegate(new TRowDelegate(List, FBinder, this));
    // Dropped files belong to the window, which takes them wherever they land.
    setAcceptDrops(false);
    // The viewport is a widget with a flag of its own; it has to refuse too, or the drag would end
    // here and not reach the window.
    viewport()->setAcceptDrops(false);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // SortState is asked after ColumnClick has run, so the arrow tells the new order. Without an
    // answer the arrow stays as it was.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        FBinder.Run([&] { List.ColumnClick(Column); });
        if (SortState)
            if (const std::optional<std::pair<int, bool>> sorted = SortState()) {
                header()->setSortIndicator(sorted->first,
                                           sorted->second ? Qt::AscendingOrder : Qt::DescendingOrder);
                header()->setSortIndicatorShown(true);
            }
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int Column, int, int Width) {
        if (Column >= static_cast<int>(List.Columns().size()))
            return;
        // The shown width includes the column's share of the spare room, which the model must not
        // store: a column dragged to 130 with a growth of 50 is kept as 80.
        const int own = std::max(Width - FGrowth[Column], 1);
        if (List.Columns()[Column].Width != own) {
            // Held while the model takes the width, so a ShowModel run by that change does not
            // share out the room again in the middle of the drag.
            FUserResizing = true;
            List.SetColumnWidth(Column, own);
            FUserResizing = false;
        }
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionToModel(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) { ShowPopup(At); });

    ShowModel();
    // The subscription is not taken back when the widget goes; the guarded pointer turns a later
    // notification into nothing.
    List.Subscribe([self = QPointer<TFileListWidget>(this)] {
        if (self)
            self->ShowModel();
    });
}

// Looks a name up once and keeps the result, the generic file icon for unknown names included.
// Entries are not renewed, so a file that changes later keeps the icon found first.
QIcon TFileListWidget::IconFor(const TIconName& Name) {
    const QString key = QString::fromStdString(Name);
    const auto cached = FIcons.constFind(key);
    if (cached != FIcons.constEnd())
        return *cached;
    const QFileInfo file(key);
    QIcon icon = file.isAbsolute() && file.exists() ? QFileIconProvider().icon(file) : QIcon::fromTheme(key);
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    FIcons.insert(key, icon);
    return icon;
}

// The rows are matched by position and only what differs is written, so an open editor, the scroll
// position and the current item survive the job's many status changes.
void TFileListWidget::ShowModel() {
    // Without this, the first setSelected below would run SelectionToModel, which would overwrite
    // the Selected flags of rows not yet shown with the old state of their items.
    const QSignalBlocker blocker(this);
    const QSignalBlocker headerBlocker(header());
    setEnabled(List.Enabled());
    setVisible(List.Visible());
    if (!FUserResizing)
        ShowColumnWidths();

    // Surplus items go from the end, wherever the model lost its row; the loop below then rewrites
    // the texts that moved up.
    const int count = List.Count();
    while (topLevelItemCount() > count)
        delete takeTopLevelItem(topLevelItemCount() - 1);
    // Rows added after a sort are not in its order.
    if (topLevelItemCount() < count)
        header()->setSortIndicatorShown(false);
    while (topLevelItemCount() < count) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    const std::vector<TIconName>& images = List.Images();
    for (int i = 0; i < count; ++i) {
        const FileRow& row = List.Row(i);
        QTreeWidgetItem* item = topLevelItem(i);
        const QString tip = QString::fromStdString(RowOutcomeText(row));
        for (int c = 0; c < columnCount(); ++c) {
            const QString text = QString::fromStdString(row.ColumnText(c));
            if (item->text(c) != text)
                item->setText(c, text);
            if (item->toolTip(c) != tip)
                item->setToolTip(c, tip);
        }
        const bool hasImage = row.ImageIndex >= 0 && row.ImageIndex < static_cast<int32_t>(images.size());
        const QString iconName = hasImage ? QString::fromStdString(images[row.ImageIndex]) : QString();
        // Icons cannot be compared by content, so the name behind the icon is kept in the item. A
        // new item has no such data yet, which forces the first write even for an empty name.
        if (!item->data(0, Qt::UserRole).isValid() || item->data(0, Qt::UserRole).toString() != iconName) {
            item->setData(0, Qt::UserRole, iconName);
            item->setIcon(0, hasImage ? IconFor(images[row.ImageIndex]) : QIcon());
        }
        ShowOutcome(*item, row);
        if (item->isSelected() != row.Selected)
            item->setSelected(row.Selected);
    }
    ScrollToRunningRows();
    if (List.EditingRow >= 0 && List.EditingRow < count) {
        // The request is taken once; the editor's end (commit or cancel) needs nothing more from the model.
        QTreeWidgetItem* item = topLevelItem(List.EditingRow);
        List.EditingRow = -1;
        // NoUpdate makes the item current without touching the selection just copied from the
        // model.
        setCurrentItem(item, TListView::colName, QItemSelectionModel::NoUpdate);
        editItem(item, TListView::colName);
    }
}

// A mark from the desktop's theme on failed and warned rows, and the bar's percentage on running ones.
void TFileListWidget::ShowOutcome(QTreeWidgetItem& Item, const FileRow& Row) {
    // Failure is tested first, so a failed row that also has a warning gets the error mark.
    const TRowMark mark = Row.State == TRowState::Failed ? TRowMark::Failed
                          : RowWarned(Row)               ? TRowMark::Warned
                                                         : TRowMark::None;
    // A new item has no mark stored and reads as 0, which is None, so unmarked rows cost no write.
    if (Item.data(TListView::colStatus, MarkRole).toInt() != static_cast<int>(mark)) {
        Item.setData(TListView::colStatus, MarkRole, static_cast<int>(mark));
        Item.setIcon(TListView::colStatus, MarkIcon(mark));
    }
    const std::optional<int> percent = RunningPercent(Row);
    const QVariant shown = percent ? QVariant(*percent) : QVariant();
    if (Item.data(TListView::colStatus, ProgressRole) != shown)
        Item.setData(TListView::colStatus, ProgressRole, shown);
}

// "45%" gives 45 and "120%" is held to 100; a Status that is no number, the empty one included,
// gives 0. A row that is not running gives nothing, which is different from 0.
std::optional<int> TFileListWidget::RunningPercent(const FileRow& Row) {
    if (Row.State != TRowState::Running)
        return std::nullopt;
    bool number = false;
    const int percent =
        QString::fromStdString(Row.Status).chopped(Row.Status.ends_with('%') ? 1 : 0).toInt(&number);
    return number ? std::clamp(percent, 0, 100) : 0;
}

QIcon TFileListWidget::MarkIcon(TRowMark Mark) const {
    switch (Mark) {
    case TRowMark::Failed:
        return QIcon::fromTheme("dialog-error", style()->standardIcon(QStyle::SP_MessageBoxCritical));
    case TRowMark::Warned:
        return QIcon::fromTheme("dialog-warning", style()->standardIcon(QStyle::SP_MessageBoxWarning));
    case TRowMark::None:
        break;
    }
    return {};
}

// When the job takes a new row, the list shows it; between, the user may scroll where they like.
void TFileListWidget::ScrollToRunningRows() {
    int first = -1;
    for (int i = 0; i < List.Count() && first < 0; ++i)
        if (List.Row(i).State == TRowState::Running)
            first = i;
    // With rows 2 and 3 running, the first stays 2 and the list is left alone until row 2 ends;
    // then 3 is scrolled to. Between jobs -1 is stored, so the next job scrolls even if it starts
    // at the same row.
    if (first >= 0 && first != FShownRunningRow)
        scrollToItem(topLevelItem(first));
    FShownRunningRow = first;
}

void TFileListWidget::ShowColumnWidths() {
    const QSignalBlocker headerBlocker(header());
    int used = 0;
    for (const TListColumn& column : List.Columns())
        used += column.Width;
    // A viewport of 701 with columns of 600 in all leaves 101: "format" gets 50 and "Full path"
    // 51, so the odd pixel is not lost. Without spare room both shares are 0.
    const int room = std::max(0, viewport()->width() - used);
    FGrowth.fill(0);
    FGrowth[TListView::colFormat] = room / 2;
    FGrowth[TListView::colFullPath] = room - room / 2;
    for (int c = 0; c < static_cast<int>(List.Columns().size()); ++c) {
        const int width = List.Columns()[c].Width + FGrowth[c];
        if (columnWidth(c) != width)
            setColumnWidth(c, width);
    }
}

// The viewport's size is watched, not the widget's, because it also changes when the vertical
// scroll bar comes or goes.
bool TFileListWidget::viewportEvent(QEvent* Event) {
    if (Event->type() == QEvent::Resize)
        ShowColumnWidths();
    return QTreeWidget::viewportEvent(Event);
}

void TFileListWidget::SelectionToModel() {
    // The smaller count keeps both indexes valid if the model has changed and its rows are not
    // shown yet.
    const int count = std::min(topLevelItemCount(), List.Count());
    for (int i = 0; i < count; ++i)
        List.Row(i).Selected = topLevelItem(i)->isSelected();
}

void TFileListWidget::ShowPopup(const QPoint& Position) {
    // The model prepares the menu's entries before the menu opens. The position counts from the
    // viewport, hence its mapToGlobal below.
    FBinder.Run([&] { List.ContextPopup(); });
    if (FPopup)
        FPopup->popup(viewport()->mapToGlobal(Position));
}
