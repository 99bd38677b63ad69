#include "app/output_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string Folder) {
    if (Folder.empty() || Folder.back() != '/')
        Folder += '/';
    return Folder;
}

// Whether the file system holding Folder finds its names whatever their letter case: the folder itself is
// found under its name with the case of its letters swapped.
bool FoldsCase(const fs::path& Folder) {
    std::string swapped = Folder.filename().string();
    bool changed = false;
    for (char& c : swapped) {
        const char other = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                       : static_cast<char>(std::toupper(c));
        changed = changed || other != c;
        c = other;
    }
    std::error_code error;
    return changed && fs::equivalent(Folder, Folder.parent_path() / swapped, error) && !error;
}

// What names one file: the folder with its links resolved, and the name, folded where the folder folds it.
std::string FileKey(const std::string& Path, std::map<std::string, bool>& Folding) {
    std::error_code error;
    const fs::path absolute = fs::absolute(Path, error);
    fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    if (error)
        folder = absolute.parent_path().lexically_normal();
    const auto [known, added] = Folding.try_emplace(folder.string(), false);
    if (added)
        known->second = FoldsCase(folder);
    std::string name = absolute.filename().string();
    if (known->second)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (folder / name).string();
}

} // namespace

std::string CommonFolder(const std::vector<std::string>& Paths) {
    std::optional<fs::path> common;
    for (const std::string& path : Paths) {
        std::error_code error;
        const fs::path folder = fs::absolute(path, error).parent_path().lexically_normal();
        if (!common) {
            common = folder;
            continue;
        }
        fs::path shared;
        for (auto a = common->begin(), b = folder.begin();
             a != common->end() && b != folder.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common ? common->string() : std::string();
}

std::string TreeOutputPath(const std::string& OutputFolder, const std::string& AddedFrom,
                           const std::string& SourcePath, const std::string& BaseName,
                           const std::string& Extension) {
    std::string folder = WithSeparator(OutputFolder);
    if (!AddedFrom.empty()) {
        // The row's path was formed from the folder it was added from, so the folders between them are
        // read off the text; nothing may lead out of the output folder.
        std::error_code error;
        const fs::path kept = fs::absolute(SourcePath, error)
                                  .parent_path()
                                  .lexically_normal()
                                  .lexically_relative(fs::absolute(AddedFrom, error).lexically_normal());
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

namespace {

// The first of "x (2).ext", "x (3).ext", ... that Taken says is free.
template <typename TTaken>
std::string Numbered(const std::string& Path, const std::string& Extension, TTaken&& Taken) {
    const std::string stem = Path.substr(0, Path.size() - std::min(Path.size(), Extension.size()));
    for (uint32_t number = 2;; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ")" + Extension;
        if (!Taken(candidate))
            return candidate;
    }
}

} // namespace

std::string FreeOutputPath(const std::string& Path, const std::string& Extension) {
    return NameTaken(Path) ? Numbered(Path, Extension, NameTaken) : Path;
}

std::vector<std::string> ClaimOutputs(const std::vector<std::string>& Outputs, const std::string& Extension,
                                      bool SkipTaken) {
    std::map<std::string, bool> folding;
    std::set<std::string> claimed;
    const auto taken = [&](const std::string& File) {
        return claimed.count(FileKey(File, folding)) != 0 || NameTaken(File);
    };
    std::vector<std::string> files;
    for (const std::string& output : Outputs) {
        const bool clash = SkipTaken ? taken(output) : claimed.count(FileKey(output, folding)) != 0;
        files.push_back(clash ? Numbered(output, Extension, taken) : output);
        claimed.insert(FileKey(files.back(), folding));
    }
    return files;
}

std::optional<size_t> NextStartable(const std::vector<std::string>& Waiting,
                                    const std::vector<std::string>& Running) {
    const auto key = [](const std::string& Path) { return std::filesystem::path(Path).lexically_normal(); };
    // The files written by a running row or by a waiting row ahead.
    std::set<std::filesystem::path> taken;
    for (const std::string& path : Running)
        taken.insert(key(path));
    for (size_t i = 0; i < Waiting.size(); ++i)
        if (taken.insert(key(Waiting[i])).second)
            return i;
    return std::nullopt;
}
