// What only a desktop can do, behind one interface: dialogs, message boxes, opening addresses, the desktop
// folder, file icons, text widths in the list's font, the screen, the window's geometry and the pointer.
// The Qt front end implements it with Qt; tests and the command line use their own implementations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

class TPlatformServices {
public:
    virtual ~TPlatformServices() = default;

    // The chosen files, empty when the user cancelled. Filter as "Name|*.a;*.b|Name|*.c".
    virtual std::vector<std::string> OpenFileDialog(const std::string& Filter) = 0;
    // The chosen folder, nothing when the user cancelled.
    virtual std::optional<std::string> BrowseForFolder(const std::string& Current) = 0;
    virtual void ShowMessage(const std::string& Text) = 0;
    // Opens an address or a document with the desktop's default program; false when no program for it
    // could be started.
    virtual bool OpenAddress(const std::string& Address) = 0;
    // What the user is told when no web browser could open Address: the address, to open it by hand.
    static std::string NoBrowserMessage(const std::string& Address) {
        return "No web browser could be started. The page's address is:\r\n" + Address;
    }
    // The user's desktop folder (it may not exist yet).
    virtual std::string DesktopFolder() = 0;
    // The small icon the desktop shows for this file, nothing when it offers none.
    virtual std::optional<std::string> FileIcon(const std::string& Path) = 0;
    // Width in pixels of Text in the file list's font.
    virtual int32_t TextWidth(const std::string& Text) = 0;
    virtual TRect ScreenRect() = 0;
    virtual void Minimize() = 0;
    virtual TRect WindowRect() = 0;
    virtual void SetWindowRect(const TRect& Rect) = 0;
    virtual void MovePointerBy(int32_t DeltaX, int32_t DeltaY) = 0;
    virtual void CloseMainWindow() = 0;
};
