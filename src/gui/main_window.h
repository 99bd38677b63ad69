// TMainWindow: the main window over its model TForm1. A frameless window with its own purple title bar and
// a generated background picture; the "Actions" bar, the buttons, the six pages and the file list, each
// widget bound to its control. It takes files dropped on it and sees every key press before its controls.
#pragma once

#include "app/form1.h"

#include <QWidget>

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

private:
    QWidget* AddPage(TTabSheet& Sheet);
    void BuildButtons();
    void BuildGeneralPage(QWidget* Page);
    void BuildWavPage(QWidget* Page);
    void BuildMp3Page(QWidget* Page);
    void BuildOggPage(QWidget* Page);
    void BuildAboutPage(QWidget* Page);
    void BuildAdvertisementPage(QWidget* Page);
    void BuildFileList();

    TPictureButton* FBackground;
};
