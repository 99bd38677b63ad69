#include "app/output_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string Folder) {
    if (Folder.empty() || Folder.back() != '/')
        Folder += '/';
    return Folder;
}

} // namespace

std::string TreeOutputPath(const std::string& OutputFolder, const std::string& AddedFrom,
                           const std::string& SourcePath, const std::string& BaseName,
                           const std::string& Extension) {
    std::string folder = WithSeparator(OutputFolder);
    if (!AddedFrom.empty()) {
        // The row's path was formed from the folder it was added from, so the folders between them are
        // read off the text; nothing may lead out of the output folder.
        const fs::path kept = fs::path(SourcePath).parent_path().lexically_relative(AddedFrom);
        const bool below = !kept.empty() && *kept.begin() != "..";
        if (below && kept != ".")
            folder = WithSeparator(folder + kept.string());
    }
    return folder + BaseName + Extension;
}

bool NameTaken(const std::string& Path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(Path, error));
}

std::string FreeOutputPath(const std::string& Path, const std::string& Extension) {
    if (!NameTaken(Path))
        return Path;
    const std::string stem = Path.substr(0, Path.size() - std::min(Path.size(), Extension.size()));
    for (uint32_t number = 2;; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ")" + Extension;
        if (!NameTaken(candidate))
            return candidate;
    }
}
