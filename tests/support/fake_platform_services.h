// A TPlatformServices for tests: scripted dialog answers, recorded message boxes and opened addresses, a
// fixed text width per character, a window and screen of given sizes.
#pragma once

#include "app/platform_services.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TFakePlatformServices : public TPlatformServices {
public:
    std::vector<std::string> OpenFileDialog(const std::string& Filter) override;
    std::optional<std::string> BrowseForFolder(const std::string& Current) override;
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    bool OpenAddress(const std::string& Address) override;
    std::string DesktopFolder() override { return Desktop; }
    std::optional<std::string> FileIcon(const std::string& Path) override;
    int32_t TextWidth(const std::string& Text) override {
        return static_cast<int32_t>(Text.size()) * CharacterWidth;
    }
    TRect ScreenRect() override { return Screen; }
    void Minimize() override { ++Minimized; }
    TRect WindowRect() override { return Window; }
    void SetWindowRect(const TRect& Rect) override { Window = Rect; }
    void MovePointerBy(int32_t DeltaX, int32_t DeltaY) override { PointerMoves.push_back({DeltaX, DeltaY}); }
    void CloseMainWindow() override { ++CloseRequests; }

    // Answers of the next dialogs, in order; an empty answer (or none left) is a cancel.
    std::deque<std::vector<std::string>> FileDialogAnswers;
    std::deque<std::optional<std::string>> FolderAnswers;
    std::vector<std::string> Filters;
    std::vector<std::string> Messages;
    std::vector<std::string> OpenedAddresses;
    bool OpenSucceeds = true;
    std::string Desktop = "/tmp";
    // Files whose icon the desktop offers none for.
    std::vector<std::string> FilesWithoutIcon;
    int32_t CharacterWidth = 7;
    TRect Screen{0, 0, 1920, 1080};
    TRect Window{100, 100, 639, 529};
    int32_t Minimized = 0;
    int32_t CloseRequests = 0;
    std::vector<std::pair<int32_t, int32_t>> PointerMoves;
};
