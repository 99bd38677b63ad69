// The file list widget over its model: rows, icons, tooltips and widths shown; selection both ways; the
// Name edited in place into the model; column clicks and the pop-up menu through the model's actions.
#include "gui/binder.h"
#include "gui/file_list_widget.h"
#include "support/fake_platform_services.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Tells whether an editor is open, which the view keeps to itself.
class TProbedList : public TFileListWidget {
public:
    using TFileListWidget::TFileListWidget;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

// The rows go in as b, a, c on purpose: index 0 is "b", 1 is "a" and 2 is "c", so a check by index
// also shows that the widget keeps the model's order and doesn't sort by name.
class TFileListWidgetTest : public ::testing::Test {
protected:
    TFileListWidgetTest() {
        for (const char* name : {"b", "a", "c"}) {
            FileRow row;
            row.Name = name;
            row.LengthText = "0'02";
            row.SizeText = "86 kb";
            row.FormatText = "Wav Windows PCM 22050Hz Stereo";
            row.FullPath = Scratch.Write(std::string(name) + ".wav", {1, 2, 3});
            List.Rows().push_back(row);
        }
        // Rows() hands out the container itself, so the rows are pushed without a notice; this
        // call is what makes the widget build its items.
        List.RowsChanged();
        Widget->resize(700, 200);
        Widget->show();
        // Lets the show and resize events run, so that tests measure and click a laid-out widget.
        QApplication::processEvents();
    }

    // Looks the item up afresh on each call, so no test holds an item pointer across
    // RowsChanged(). Qt returns null for a row that doesn't exist, hence the checks of
    // topLevelItemCount() before a changed list is read.
    QTreeWidgetItem* Item(int Row) const { return Widget->topLevelItem(Row); }

    TScratchDir Scratch;
    TFakePlatformServices Services;
    TBinder Binder{Services};
    TListView List;
    // Declared last so that it is destroyed first, while the List and Binder it was built on still
    // exist. Binder in turn has to follow Services.
    std::unique_ptr<TProbedList> Widget = std::make_unique<TProbedList>(List, Binder, nullptr);
};

TEST_F(TFileListWidgetTest, ShowsRowsColumnsWidthsIconsAndErrorTooltips) {
    ASSERT_EQ(Widget->columnCount(), 6);
    const QStringList captions{"Name", "Status", "length", "size", "format", "Full path"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Widget->headerItem()->text(c), captions[c]);
    // "format" and "Full path" share the room the columns leave in the list.
    int shown = 0;
    for (int c = 0; c < 6; ++c) {
        const int own = TListView::InitialWidths[static_cast<size_t>(c)];
        // Columns before "format" keep exactly their initial width. The last two must each be
        // wider than theirs, and the sum checked after the loop shows that together they fill the
        // viewport to the pixel.
        if (c < TListView::colFormat)
            EXPECT_EQ(Widget->columnWidth(c), own);
        else
            EXPECT_GT(Widget->columnWidth(c), own);
        shown += Widget->columnWidth(c);
    }
    EXPECT_EQ(shown, Widget->viewport()->width());
    // A list narrower than its columns shows them at their own widths, with a scroll bar.
    Widget->resize(300, 200);
    QApplication::processEvents();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Widget->columnWidth(c), TListView::InitialWidths[static_cast<size_t>(c)]);
    Widget->resize(700, 200);
    QApplication::processEvents();
    ASSERT_EQ(Widget->topLevelItemCount(), 3);
    EXPECT_EQ(Item(1)->text(0), "a");
    EXPECT_EQ(Item(1)->text(3), "86 kb");
    EXPECT_EQ(Item(1)->text(5), QString::fromStdString(List.Row(1).FullPath));
    EXPECT_TRUE(Item(0)->icon(0).isNull());

    // ImageIndex is a position in Images(). Entry 0 is a file path and entry 1 an icon name, so
    // both kinds of entry have to yield an icon.
    List.Images() = {List.Row(0).FullPath, "audio-x-generic"};
    List.Row(0).ImageIndex = 0;
    List.Row(1).ImageIndex = 1;
    List.Row(1).Status = "37%";
    List.Row(1).ErrorText = "Cannot create file \"/out/a.wav\". Permission denied";
    // The row fields above were set without RowsChanged(), so the checks that follow also rely on
    // this call making the widget refresh its rows.
    List.SetColumnWidth(TListView::colFullPath, 333);
    EXPECT_FALSE(Item(0)->icon(0).isNull());
    EXPECT_FALSE(Item(1)->icon(0).isNull());
    EXPECT_EQ(Item(1)->text(1), "37%");
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Item(1)->toolTip(c), "Cannot create file \"/out/a.wav\". Permission denied");
    EXPECT_EQ(Item(0)->toolTip(1), "");
    EXPECT_EQ(Widget->columnWidth(TListView::colFullPath), 333);

    // With "b" gone, "a" moves from index 1 to 0 and has to bring its "37%" along, which shows
    // that the cells are refilled and not left from the old row.
    List.Rows().erase(List.Rows().begin());
    List.RowsChanged();
    ASSERT_EQ(Widget->topLevelItemCount(), 2);
    EXPECT_EQ(Item(0)->text(0), "a");
    EXPECT_EQ(Item(0)->text(1), "37%");
}

TEST_F(TFileListWidgetTest, SelectionGoesBothWaysWithSeveralRows) {
    List.SelectOnly(2);
    EXPECT_TRUE(Item(2)->isSelected());
    EXPECT_FALSE(Item(0)->isSelected());

    // A plain click replaces the selection, so row 2, selected through the model above, is
    // dropped; the Ctrl click then adds row 1 to row 0. Clicks go to the viewport because
    // visualItemRect() gives viewport coordinates.
    QTest::mouseClick(Widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Widget->visualItemRect(Item(0)).center());
    QTest::mouseClick(Widget->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      Widget->visualItemRect(Item(1)).center());
    EXPECT_TRUE(List.Row(0).Selected);
    EXPECT_TRUE(List.Row(1).Selected);
    EXPECT_FALSE(List.Row(2).Selected);
    EXPECT_EQ(List.FirstSelected(), 0);
}

TEST_F(TFileListWidgetTest, EditRequestOpensTheNameEditorAndEnterCommitsIntoTheModel) {
    List.SelectOnly(1);
    // EditingRow is a request that the widget picks up on RowsChanged(). It sets the field back to
    // -1 once the editor is open, so that a later refresh doesn't open it again.
    List.EditingRow = 1;
    List.RowsChanged();
    auto* editor = Widget->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Widget->Editing());
    EXPECT_EQ(editor->text(), "a");
    EXPECT_EQ(List.EditingRow, -1);

    // Selecting the old text makes the typing replace it, wherever the caret stands.
    editor->selectAll();
    QTest::keyClicks(editor, "renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from Qt's queue once the key press is over.
    QApplication::processEvents();
    EXPECT_FALSE(Widget->Editing());
    EXPECT_EQ(List.Row(1).Name, "renamed");
    EXPECT_EQ(Item(1)->text(0), "renamed");
    // Only the Name is edited in place.
    Widget->editItem(Item(1), TListView::colStatus);
    EXPECT_FALSE(Widget->Editing());
}

TEST_F(TFileListWidgetTest, CancelledEditLeavesTheNameAndIsNotReopened) {
    List.EditingRow = 0;
    List.RowsChanged();
    auto* editor = Widget->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Gives Escape something to discard; without a typed character the name would stay "b" even if
    // the edit were committed.
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(List.Row(0).Name, "b");
    EXPECT_FALSE(Widget->Editing());
    // An ordinary status change refreshes the list again. If the request for row 0 were still
    // pending, the editor would reopen here.
    List.Row(0).Status = "Done";
    List.RowsChanged();
    EXPECT_FALSE(Widget->Editing());
}

TEST_F(TFileListWidgetTest, HeaderClickAndResizeGoToTheModel) {
    std::vector<int32_t> clicked;
    List.OnColumnClick = [&](int32_t Column) { clicked.push_back(Column); };
    QHeaderView* header = Widget->header();
    // The click lands 10 pixels inside the section, away from the edge, where a press would start
    // a resize instead of a column click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
    EXPECT_EQ(clicked, std::vector<int32_t>{3});

    // A dragged edge sets the column's own width; the share of the room it was shown with is not its own.
    const int growth = Widget->columnWidth(TListView::colFormat) - List.Columns()[TListView::colFormat].Width;
    header->resizeSection(TListView::colFormat, 400);
    // With a model width of 150 shown as 190, for example, growth is 40: dragging to 400 stores
    // 360, while the column still shows 400.
    EXPECT_EQ(List.Columns()[TListView::colFormat].Width, 400 - growth);
    EXPECT_EQ(Widget->columnWidth(TListView::colFormat), 400);
    // The Status column gets no share of the spare room, so its new width is stored unchanged.
    header->resizeSection(TListView::colStatus, 70);
    EXPECT_EQ(List.Columns()[TListView::colStatus].Width, 70);
}

TEST_F(TFileListWidgetTest, PopupMenuShowsAfterTheModelPreparedIt) {
    TMenuItem remove("Remove");
    remove.SetEnabled(false);
    QMenu menu;
    Binder.Bind(menu.addAction(QString()), remove);
    Widget->SetPopupMenu(&menu);
    bool shownBeforePrepared = false;
    // Records whether the menu was already open when the model was asked to prepare it, and
    // enables the item only then, so the enabled action checked below proves that the change came
    // through the binding.
    List.OnContextPopup = [&] {
        shownBeforePrepared = menu.isVisible();
        remove.SetEnabled(true);
    };
    // Emitting the signal by hand stands in for a right click. The menu has to open without
    // blocking, since the checks after this line need it still on screen.
    emit Widget->customContextMenuRequested(QPoint(10, 10));
    EXPECT_FALSE(shownBeforePrepared);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.actions().front()->isEnabled());
    menu.hide();
}

} // namespace

namespace {

TEST_F(TFileListWidgetTest, FailedAndWarnedRowsAreMarkedAndARunningRowsStatusIsABar) {
    struct Case {
        TRowState State;
        const char* Status;
        const char* Reason;
        bool Marked;
        // An invalid QVariant means no bar at all, which differs from 0: a running row with an
        // empty Status still has a bar, at zero.
        QVariant Progress;
    };
    const Case cases[] = {
        {TRowState::Failed, "Failed", "Cannot open file", true, {}},
        {TRowState::Skipped, "Skipped", "Exists", true, {}},
        {TRowState::Aborted, "Aborted", "", true, {}},
        {TRowState::Done, "Done", "", false, {}},
        {TRowState::Running, "42%", "", false, 42},
        {TRowState::Running, "", "", false, 0},
        {TRowState::Waiting, "", "", false, {}},
    };
    // The cases reuse row 0 one after another, so each also checks that the last one's traces are
    // cleared: Done must lose the mark of Aborted, and Waiting the progress of Running.
    for (const Case& c : cases) {
        List.Row(0).State = c.State;
        List.Row(0).Status = c.Status;
        List.Row(0).ErrorText = c.Reason;
        List.RowsChanged();
        EXPECT_EQ(!Item(0)->icon(TListView::colStatus).isNull(), c.Marked) << c.Status;
        EXPECT_EQ(Item(0)->data(TListView::colStatus, TFileListWidget::ProgressRole), c.Progress) << c.Status;
        EXPECT_EQ(Item(0)->text(TListView::colStatus), c.Status);
    }
    // A failure and a warning look different.
    List.Row(0).State = TRowState::Failed;
    List.Row(1).State = TRowState::Skipped;
    List.RowsChanged();
    // QIcon has no comparison of its own, so the icons are rendered at 16 pixels and compared as
    // images.
    EXPECT_NE(Item(0)->icon(TListView::colStatus).pixmap(16).toImage(),
              Item(1)->icon(TListView::colStatus).pixmap(16).toImage());
    // The bar is drawn: the running row's Status cell differs from the same text drawn plainly.
    List.Row(2).State = TRowState::Running;
    List.Row(2).Status = "60%";
    List.RowsChanged();
    QApplication::processEvents();
    // The item's rectangle spans the whole row and the second one the whole height of the Status
    // column; their overlap is the single cell, in the viewport coordinates that grab() takes.
    const QRect cell = Widget->visualItemRect(Item(2)).intersected(
        QRect(Widget->columnViewportPosition(TListView::colStatus), 0,
              Widget->columnWidth(TListView::colStatus), Widget->viewport()->height()));
    const QImage bar = Widget->viewport()->grab(cell).toImage();
    // Only the state changes and Status stays "60%". Done carries no mark either, as the cases
    // above show, so a difference in the pixels has to come from the bar.
    List.Row(2).State = TRowState::Done;
    List.RowsChanged();
    QApplication::processEvents();
    EXPECT_NE(Widget->viewport()->grab(cell).toImage(), bar);
}

} // namespace
