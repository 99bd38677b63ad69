/*
 * Plays the desktop's part in tests: each dialog call takes the next scripted answer from the
 * front of its queue, and requests are recorded for the test to inspect.
 */
#include "support/fake_platform_services.h"

#include <algorithm>

std::vector<std::string> TFakePlatformServices::OpenFileDialog(const std::string& Filter) {
    Filters.push_back(Filter);
    // An exhausted script acts as a cancelled dialog, and front on an empty deque would be
    // undefined.
    if (FileDialogAnswers.empty())
        return {};
    std::vector<std::string> answer = FileDialogAnswers.front();
    FileDialogAnswers.pop_front();
    return answer;
}

std::optional<std::string> TFakePlatformServices::BrowseForFolder(const std::string&) {
    if (FolderAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    return answer;
}

bool TFakePlatformServices::OpenAddress(const std::string& Address) {
    OpenedAddresses.push_back(Address);
    // The address is recorded even when opening is set to fail.
    return OpenSucceeds;
}

std::optional<std::string> TFakePlatformServices::FileIcon(const std::string& Path) {
    if (std::find(FilesWithoutIcon.begin(), FilesWithoutIcon.end(), Path) != FilesWithoutIcon.end())
        return std::nullopt;
    return "icon:" + Path;
}
