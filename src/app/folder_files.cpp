#include "app/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using TFolderId = std::pair<dev_t, ino_t>;

// The names in one folder, without "." and "..", in byte order; empty when it cannot be read.
std::vector<std::string> SortedNames(const std::string& Folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(Folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void Walk(const std::string& Folder, std::set<TFolderId>& Walked, std::vector<std::string>& Files) {
    for (const std::string& name : SortedNames(Folder)) {
        const std::string path = Folder == "/" ? "/" + name : Folder + "/" + name;
        // Through links: a link counts as what it names; a broken one names nothing.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (Walked.insert({info.st_dev, info.st_ino}).second)
                Walk(path, Walked, Files);
        } else if (S_ISREG(info.st_mode)) {
            Files.push_back(path);
        }
    }
}

} // namespace

std::string WithoutTrailingSeparators(const std::string& Folder) {
    const size_t last = Folder.find_last_not_of('/');
    return last == std::string::npos ? (Folder.empty() ? Folder : "/") : Folder.substr(0, last + 1);
}

std::vector<std::string> FilesBelow(const std::string& Folder) {
    std::vector<std::string> files;
    const std::string root = WithoutTrailingSeparators(Folder);
    struct stat info {};
    if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return files;
    std::set<TFolderId> walked{{info.st_dev, info.st_ino}};
    Walk(root, walked, files);
    return files;
}
