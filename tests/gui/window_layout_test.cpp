// The main window's size and layout: the default size is also the smallest, the border and the window
// buttons resize it, the file list and its last columns take the room, and every tab of the page control
// shows its whole caption.
#include "window_fixture.h"

#include "gui/window_parts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using TWindowLayoutTest = TWindowTest;

// The sum of the list's shown column widths.
int ShownColumnsWidth(const TFileListWidget& List) {
    int width = 0;
    for (int c = 0; c < List.columnCount(); ++c)
        width += List.columnWidth(c);
    return width;
}

TEST_F(TWindowLayoutTest, TheFileListAndItsLastColumnsGrowWithTheWindowAndTheDefaultSizeIsTheLeast) {
    EXPECT_EQ(Window->size(), QSize(639, 555));
    EXPECT_EQ(Window->minimumSize(), QSize(639, 555));
    EXPECT_GT(Window->maximumWidth(), 639);
    const QRect list = Window->FileList->geometry();
    const QRect pages = Window->Pages->geometry();
    const QPoint donate = Widget<QPushButton>(Form1->Donate)->pos();
    const QPoint close = Widget<QToolButton>(Form1->JvBitBtn4)->pos();
    const QPoint convert = Widget<QPushButton>(Form1->JvXPButton4)->pos();
    Drop({MakeWav("take.wav", 1, 22050, 1.0)});
    // Its long path makes the columns wider than the list at the default size: they keep their widths.
    const auto& columns = Form1->ListView1.Columns();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Window->FileList->columnWidth(c), columns[c].Width);

    Window->resize(639 + 1400, 555 + 245);
    QApplication::processEvents();
    EXPECT_EQ(Window->ClientArea->size(), QSize(629 + 1400, 519 + 245));
    EXPECT_EQ(Window->FileList->geometry(), list.adjusted(0, 0, 1400, 245));
    EXPECT_EQ(Window->Pages->geometry(), pages.adjusted(0, 0, 1400, 0));
    EXPECT_EQ(Widget<QPushButton>(Form1->Donate)->pos(), donate + QPoint(1400, 0));
    EXPECT_EQ(Widget<QToolButton>(Form1->JvBitBtn4)->pos(), close + QPoint(1400, 0));
    EXPECT_EQ(Widget<QPushButton>(Form1->JvXPButton4)->pos(), convert);
    // The room goes to "format" and "Full path"; the model keeps the widths it computed.
    int own = 0;
    for (const TListColumn& column : columns)
        own += column.Width;
    const int room = Window->FileList->viewport()->width() - own;
    ASSERT_GT(room, 0);
    for (int c = 0; c < TListView::colFormat; ++c)
        EXPECT_EQ(Window->FileList->columnWidth(c), columns[c].Width);
    EXPECT_EQ(Window->FileList->columnWidth(TListView::colFormat),
              columns[TListView::colFormat].Width + room / 2);
    EXPECT_EQ(ShownColumnsWidth(*Window->FileList), Window->FileList->viewport()->width());

    Window->resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(Window->size(), QSize(639, 555));
    EXPECT_EQ(Window->FileList->geometry(), list);
    EXPECT_EQ(Widget<QPushButton>(Form1->Donate)->pos(), donate);
}

// Where the desktop does not resize a frameless window itself, the window follows the pointer.
TEST_F(TWindowLayoutTest, DraggingTheBorderResizesTheWindowButNotBelowItsDefaultSize) {
    const auto drag = [&](QPoint From, QPoint By) {
        const QPoint global = Window->mapToGlobal(From);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(From), QPointF(global), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(From + By), QPointF(global + By), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(From + By), QPointF(global + By),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &release);
        QApplication::processEvents();
    };
    Window->move(50, 40);
    drag(QPoint(638, 554), QPoint(120, 60));
    EXPECT_EQ(Window->geometry(), QRect(50, 40, 759, 615));
    drag(QPoint(2, 300), QPoint(-40, 0));
    EXPECT_EQ(Window->geometry(), QRect(10, 40, 799, 615));
    drag(QPoint(400, 2), QPoint(0, 300));
    EXPECT_EQ(Window->geometry(), QRect(10, 100, 799, 555));
    // Inside the border nothing is resized.
    drag(QPoint(300, 300), QPoint(50, 50));
    EXPECT_EQ(Window->geometry(), QRect(10, 100, 799, 555));
}

// Eight pages take more room than the default size gives even in the smallest font: the tabs keep their
// whole captions and scroll; a wider window shows them all in the window's own font.
TEST_F(TWindowLayoutTest, EveryTabShowsItsWholeCaptionAndAllFitInAWiderWindow) {
    const QTabBar* bar = Window->Pages->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const int last = Window->Pages->count() - 1;
    // The window opens wide enough for every tab in a readable font, without scroll arrows.
    Window->resize(OpeningSize);
    QApplication::processEvents();
    EXPECT_EQ(OpeningSize.height(), 555);
    EXPECT_GE(bar->font().pointSizeF(), TMainWindow::OpeningTabPointSize);
    EXPECT_LE(bar->tabRect(last).right(), Window->Pages->width() - 1);
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible());
    Window->resize(TMainWindow::DefaultSize);
    QApplication::processEvents();
    const auto captionsWhole = [&] {
        const QFontMetrics metrics(bar->font());
        for (int i = 0; i <= last; ++i)
            EXPECT_GE(bar->tabRect(i).width(), metrics.horizontalAdvance(bar->tabText(i))) << i;
    };
    captionsWhole();
    EXPECT_GE(bar->font().pointSizeF(), TPageControl::SmallestPointSize);

    Window->resize(1000, 555);
    QApplication::processEvents();
    EXPECT_EQ(bar->font().pointSizeF(), Window->font().pointSizeF());
    captionsWhole();
    EXPECT_LE(bar->tabRect(last).right(), Window->Pages->width() - 1);
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible());
}

TEST_F(TWindowLayoutTest, MaximizeFillsTheScreenAndRestoresWithTheListFollowing) {
    auto* maximize = Widget<QToolButton>(Form1->JvBitBtn3);
    Window->move(0, 0);
    maximize->click();
    const QSize screen = Window->screen()->geometry().size();
    EXPECT_EQ(Window->size(), screen);
    EXPECT_EQ(Window->FileList->width(), 570 + screen.width() - 639);
    maximize->click();
    EXPECT_EQ(Window->size(), QSize(650, 560));
    EXPECT_EQ(Window->FileList->height(), 120 + 5);
    // A double click on the title bar does what the maximize button does.
    QTest::mouseDClick(Window->TitleBar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(Window->size(), screen);
}

} // namespace
