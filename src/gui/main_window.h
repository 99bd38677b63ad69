// TMainWindow: the main window over its model TForm1. A frameless window with its own purple title bar and
// a generated background picture; the "Actions" bar, the buttons, the six pages and the file list, each
// widget bound to its control. It takes files dropped on it, sees every key press before its controls, has
// keyboard shortcuts for the main actions, and is resized by its border: the file list takes the room.
#pragma once

#include "app/form1.h"

#include <QRect>
#include <QWidget>

#include <vector>

class QTabWidget;
class TBinder;
class TFileListWidget;
class TPictureButton;
class TTitleBar;

class TMainWindow : public QWidget {
public:
    static constexpr int Border = 5;
    static constexpr int TitleHeight = 26;
    static constexpr QSize ClientSize{629, 519};
    // The classic window's size: the smallest it can be made, and its size at start unless the tabs need
    // more.
    static constexpr QSize DefaultSize{ClientSize.width() + 2 * Border,
                                       ClientSize.height() + 2 * Border + TitleHeight};
    // The tabs' font size that the window's opening width leaves room for.
    static constexpr qreal OpeningTabPointSize = 7;

    TMainWindow(TForm1& AForm, TBinder& ABinder);
    ~TMainWindow() override;

    TForm1& Form;
    TBinder& Binder;
    TTitleBar* TitleBar;
    QWidget* ClientArea;
    QTabWidget* Pages;
    TFileListWidget* FileList;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // How a part of the client area placed for the default size follows a larger window: it moves with the
    // right edge, takes the width, takes the width and the height, or moves with the bottom edge taking the
    // width.
    enum class TAnchor { Right, Width, WidthAndHeight, BottomAndWidth };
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
    void BuildAboutPage(QWidget* Page);
    void BuildAdvertisementPage(QWidget* Page);
    void BuildFileList();

    TPictureButton* FBackground;
    std::vector<TPlacement> FPlacements;
    // A resize by the border that the program does itself, where the desktop cannot.
    Qt::Edges FResizeEdges;
    QPoint FResizeStart;
    QRect FResizeGeometry;
};
