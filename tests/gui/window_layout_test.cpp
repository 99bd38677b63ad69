// The main window's size and layout: it fits a small screen, the border and the desktop's maximize resize
// it, the file list and its last columns take the room, and every tab of the page control shows its whole
// caption.
#include "window_fixture.h"

#include "gui/job_status_line.h"
#include "gui/window_parts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

TEST_F(TWindowLayoutTest, TheFileListTakesTheRoomAndBelowTheClassicHeightThePagesGiveUpTheirs) {
    const QSize least = Window->minimumSize();
    // The whole window fits a screen of 960 x 540, however many pixels a logical one is.
    EXPECT_LE(least.width(), 960);
    EXPECT_LE(least.height(), 540);
    EXPECT_EQ(Window->size(), QSize(least.width(), 555));
    EXPECT_GT(Window->maximumWidth(), least.width());
    const int base = least.width() - 10;
    const QRect list = Window->FileList->geometry();
    const QRect pages = Window->Pages->geometry();
    const QRect group = Window->FileList->parentWidget()->geometry();
    const QPoint donate = Widget<QPushButton>(Form1->Donate)->pos();
    const QPoint close = Widget<QToolButton>(Form1->JvBitBtn4)->pos();
    const QPoint convert = Widget<QPushButton>(Form1->JvXPButton4)->pos();
    const QRect plus = Widget<QPushButton>(Form1->JvXPButton5)->geometry();
    Drop({MakeWav("take.wav", 1, 22050, 1.0)});
    // Its long path makes the columns wider than the list at the default size: they keep their widths.
    const auto& columns = Form1->ListView1.Columns();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Window->FileList->columnWidth(c), columns[c].Width);

    Window->resize(least.width() + 1400, 555 + 245);
    QApplication::processEvents();
    EXPECT_EQ(Window->ClientArea->size(), QSize(base + 1400, 519 + 245));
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

    // At the least size the pages are lower and what is under them moves up; the list keeps its size.
    Window->resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(Window->size(), least);
    const int up = 555 - least.height();
    EXPECT_EQ(Window->FileList->geometry(), list);
    EXPECT_EQ(Window->FileList->parentWidget()->geometry(), group.translated(0, -up));
    EXPECT_EQ(Window->Pages->geometry(), pages.adjusted(0, 0, 0, -up));
    EXPECT_EQ(Widget<QPushButton>(Form1->JvXPButton5)->geometry(), plus.translated(0, -up));
    // Nothing overlaps on the left: "+" stays under "Abort".
    EXPECT_GT(Widget<QPushButton>(Form1->JvXPButton5)->y(),
              Widget<QPushButton>(Form1->JvXPButton1)->geometry().bottom());
    EXPECT_EQ(Widget<QPushButton>(Form1->Donate)->pos(), donate);
    // Every page's controls can still be reached: a page taller than its tab scrolls.
    for (int i = 0; i < Window->Pages->count(); ++i) {
        Window->Pages->setCurrentIndex(i);
        QApplication::processEvents();
        auto* page = qobject_cast<QScrollArea*>(Window->Pages->widget(i));
        ASSERT_NE(page, nullptr);
        const int hidden = page->widget()->minimumHeight() - page->viewport()->height();
        EXPECT_GE(page->verticalScrollBar()->maximum(), hidden) << i;
        if (page->widget()->layout() == nullptr) {
            EXPECT_GE(page->widget()->minimumHeight(), page->widget()->childrenRect().bottom()) << i;
        }
    }
}

// Where the desktop does not resize a frameless window itself, the window follows the pointer.
TEST_F(TWindowLayoutTest, DraggingTheBorderResizesTheWindowButNotBelowItsLeastSize) {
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
    const int w = Window->minimumWidth();
    Window->move(50, 40);
    drag(QPoint(w - 1, 554), QPoint(120, 60));
    EXPECT_EQ(Window->geometry(), QRect(50, 40, w + 120, 615));
    drag(QPoint(2, 300), QPoint(-40, 0));
    EXPECT_EQ(Window->geometry(), QRect(10, 40, w + 160, 615));
    drag(QPoint(400, 2), QPoint(0, 300));
    EXPECT_EQ(Window->geometry(),
              QRect(10, 40 + 615 - TMainWindow::LeastHeight, w + 160, TMainWindow::LeastHeight));
    // Inside the border nothing is resized.
    const QRect before = Window->geometry();
    drag(QPoint(300, 300), QPoint(50, 50));
    EXPECT_EQ(Window->geometry(), before);
}

// Eight pages: the window is never narrower than their tabs in its own font, so no caption is cut or
// scrolled away, in the program's style and in another one.
TEST_F(TWindowLayoutTest, EveryTabShowsItsWholeCaptionAtTheLeastWidthAndWider) {
    const QTabBar* bar = Window->Pages->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const int last = Window->Pages->count() - 1;
    const auto captionsWhole = [&] {
        const QFontMetrics metrics(bar->font());
        EXPECT_EQ(bar->font().pointSizeF(), TPageControl::TabPointSize);
        for (int i = 0; i <= last; ++i) {
            EXPECT_GE(bar->tabRect(i).width(), metrics.horizontalAdvance(bar->tabText(i)) + 4) << i;
            EXPECT_GE(bar->tabRect(i).left(), 0) << i;
        }
        EXPECT_LE(bar->tabRect(last).right(), Window->Pages->width() - 1);
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible());
    };
    for (const int width : {0, 1000}) {
        Window->resize(width, 555);
        QApplication::processEvents();
        captionsWhole();
    }
}

TEST_F(TWindowLayoutTest, MaximizeIsTheDesktopsWithItsRestoreGlyphAndTheTitleBarsDoubleClick) {
    auto* maximize = Widget<QToolButton>(Form1->JvBitBtn3);
    Window->setGeometry(QRect(120, 90, Window->minimumWidth() + 40, 560));
    const QRect normal = Window->geometry();
    const QImage maximizeGlyph = maximize->icon().pixmap(20, 20).toImage();
    maximize->click();
    QApplication::processEvents();
    EXPECT_TRUE(Window->isMaximized());
    EXPECT_EQ(Window->windowHandle()->windowStates() & Qt::WindowMaximized, Qt::WindowMaximized);
    const QRect room = Window->screen()->availableGeometry();
    EXPECT_EQ(Window->frameGeometry(), room);
    EXPECT_EQ(Window->FileList->width(), 570 + room.width() - 639);
    EXPECT_EQ(maximize->toolTip(), "Restore");
    EXPECT_NE(maximize->icon().pixmap(20, 20).toImage(), maximizeGlyph);
    // The status line under the list is on the screen.
    const QRect line =
        QRect(Window->StatusLine->mapTo(Window.get(), QPoint(0, 0)), Window->StatusLine->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), Window->size()).contains(line));

    maximize->click();
    QApplication::processEvents();
    EXPECT_FALSE(Window->isMaximized());
    EXPECT_EQ(Window->geometry(), normal);
    EXPECT_EQ(maximize->toolTip(), "Maximize");
    QTest::mouseDClick(Window->TitleBar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QApplication::processEvents();
    EXPECT_TRUE(Window->isMaximized());
    QTest::mouseDClick(Window->TitleBar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QApplication::processEvents();
    EXPECT_EQ(Window->geometry(), normal);
}

} // namespace
