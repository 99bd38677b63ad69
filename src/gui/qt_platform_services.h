// TQtPlatformServices: what only a desktop can do, done with Qt: file and folder dialogs, message boxes,
// opening addresses, the desktop folder, file icons, text widths in the list's font, the screen, minimizing,
// the main window's geometry and closing, and moving the mouse pointer.
#pragma once

#include "app/platform_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class TQtPlatformServices : public TPlatformServices {
public:
    TQtPlatformServices();
    // Openers still running are ended without telling anyone.
    ~TQtPlatformServices() override;

    // The window and the list the services act on. Until they exist: the application's font, the primary
    // screen, and no window to move or close.
    void Attach(QWidget* MainWindow, QWidget* FileList);

    std::vector<std::string> OpenFileDialog(const std::string& Filter) override;
    std::optional<std::string> BrowseForFolder(const std::string& Current) override;
    void ShowMessage(const std::string& Text) override;
    bool OpenAddress(const std::string& Address) override;
    std::string DesktopFolder() override;
    std::optional<std::string> FileIcon(const std::string& Path) override;
    int32_t TextWidth(const std::string& Text) override;
    TRect ScreenRect() override;
    void Minimize() override;
    TRect WindowRect() override;
    void SetWindowRect(const TRect& Rect) override;
    void MovePointerBy(int32_t DeltaX, int32_t DeltaY) override;
    void CloseMainWindow() override;

    // "Name|*.a;*.b|Name|*.c" in Qt's spelling, "Name (*.a *.b);;Name (*.c)".
    static QString QtFileFilter(const std::string& Filter);

private:
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FList;
    // Parent of the desktop's openers still running, whose failure is told when they end.
    std::unique_ptr<QObject> FOpeners;
};
