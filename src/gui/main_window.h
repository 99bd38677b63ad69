// TMainWindow: the main window over its model TForm1. A frameless window with its own purple title bar and
// a background picture in the palette's colours; the "Actions" bar, the buttons, the pages and the file list
// with the job's line under it, each widget bound to its control. It takes files dropped on it, sees every
// key press before its controls, has keyboard shortcuts for the main actions, is resized by its border (the
// file list takes the room; below the classic height the pages scroll) and maximized by the desktop. Closing
// it during a job asks first; it remembers its place and size.
#pragma once

#include "app/form1.h"
#include "gui/desktop_feedback.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;
class TBinder;
class TErrorsWindow;
class TJobStatusLine;
class TFileListWidget;
class TPictureButton;
class TTitleBar;

class TMainWindow : public QWidget {
public:
    static constexpr int Border = 5;
    static constexpr int TitleHeight = 26;
    static constexpr QSize ClientSize{629, 519};
    // The classic window's size: its size at start where the screen has room and the tabs need no more.
    static constexpr QSize DefaultSize{ClientSize.width() + 2 * Border,
                                       ClientSize.height() + 2 * Border + TitleHeight};
    // How much lower than the classic height the window can be made: the pages give it up (and scroll),
    // so that the whole window fits a screen of 960 x 540.
    static constexpr int PagesGiveUp = 30;
    static constexpr int LeastHeight = DefaultSize.height() - PagesGiveUp;

    TMainWindow(TForm1& AForm, TBinder& ABinder);
    ~TMainWindow() override;

    TForm1& Form;
    TBinder& Binder;
    TTitleBar* TitleBar = nullptr;
    QWidget* ClientArea = nullptr;
    QTabWidget* Pages = nullptr;
    TFileListWidget* FileList = nullptr;
    TJobStatusLine* StatusLine = nullptr;
    TErrorsWindow* ErrorsWindow = nullptr;
    // Asked when the window is closed during a job; true lets it close (the job is stopped first).
    std::function<bool()> ConfirmCloseDuringJob;

    // Shows the window where and as it was last closed (the model read it from the settings file), fitted
    // into the screen, or at its opening size.
    void ShowAsRemembered();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // How a part of the client area placed for the default size follows a larger window: it moves with the
    // right edge, takes the width, takes the width and the height, or moves with the bottom edge taking the
    // width.
    // Below the classic height, the page control gives up height and what is under it moves up with its
    // bottom.
    enum class TAnchor { Right, Width, WidthAndHeight, BottomAndWidth, PagesWidth, UnderPages, BelowPages };
    struct TPlacement {
        QWidget* Widget;
        QRect AtDefaultSize;
        TAnchor Anchor;
    };
    void Place(QWidget* Widget, TAnchor Anchor);
    void PlaceClientParts();
    void AddShortcuts();
    // Clicks Button's widget as the user would, when it is enabled.
    void PressButton(const TButton& Button);
    bool EscapeAborts() const;
    // The window's edges under a point of the border, none elsewhere.
    Qt::Edges EdgesAt(const QPoint& Point) const;

    QWidget* AddPage(TTabSheet& Sheet);
    void BuildButtons();
    void BuildGeneralPage(QWidget* Page);
    void BuildWavPage(QWidget* Page);
    void BuildMp3Page(QWidget* Page);
    void BuildOggPage(QWidget* Page);
    void BuildFlacPage(QWidget* Page);
    void BuildOpusPage(QWidget* Page);
    void BuildM4aPage(QWidget* Page);
    // A "Bitrate" box across the page's top: the slider and its value, room made for Widest.
    void BitrateBox(QWidget* Page, TTrackBar& Slider, TLabel& Value, const char* Widest);
    void BuildAboutPage(QWidget* Page);
    void BuildAdvertisementPage(QWidget* Page);
    void BuildFileList();
    // The background and the window buttons' glyphs in the palette's colours.
    void PaintInPalette();
    void FitWidthToTabs();
    void ToggleMaximized();

    TPictureButton* FBackground = nullptr;
    // Set once every part is made: changes of palette, font and style are then followed.
    bool FBuilt = false;
    TDesktopFeedback FDesktop;
    std::vector<TPlacement> FPlacements;
    // A resize by the border that the program does itself, where the desktop cannot.
    Qt::Edges FResizeEdges;
    QPoint FResizeStart;
    QRect FResizeGeometry;
};
