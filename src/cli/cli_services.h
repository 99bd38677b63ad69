// The desktop services as a command line has them: no dialogs (every one is cancelled), no window, messages
// kept for the report instead of shown in a box.
#pragma once

#include "app/platform_services.h"

#include <string>
#include <vector>

class TCliPlatformServices : public TPlatformServices {
public:
    std::vector<std::string> OpenFileDialog(const std::string&) override { return {}; }
    std::optional<std::string> BrowseForFolder(const std::string&) override { return std::nullopt; }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    bool OpenAddress(const std::string&) override { return false; }
    std::string DesktopFolder() override;
    std::optional<std::string> FileIcon(const std::string&) override { return std::nullopt; }
    int32_t TextWidth(const std::string& Text) override { return static_cast<int32_t>(Text.size()) * 7; }
    TRect ScreenRect() override { return {0, 0, 1920, 1080}; }
    void Minimize() override {}
    TRect WindowRect() override { return FWindow; }
    void SetWindowRect(const TRect& Rect) override { FWindow = Rect; }
    void MovePointerBy(int32_t, int32_t) override {}
    void CloseMainWindow() override {}

    // What the model would have shown in message boxes, oldest first.
    std::vector<std::string> Messages;

private:
    TRect FWindow{0, 0, 639, 529};
};
