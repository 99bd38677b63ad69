#include "app/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using TFolderId = std::pair<dev_t, ino_t>;

// The names in the open folder Folder, without "." and "..", in byte order; empty when it cannot be read.
std::vector<std::string> SortedNames(int Folder) {
    std::vector<std::string> names;
    const int copy = ::dup(Folder);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Each folder is looked into through its parent's descriptor, so that paths longer than the system takes
// whole are still found (and then fail to open with their reason, rather than go unnoticed).
void Walk(int Folder, const std::string& Path, std::set<TFolderId>& Walked, std::vector<std::string>& Files) {
    for (const std::string& name : SortedNames(Folder)) {
        const std::string path = Path == "/" ? "/" + name : Path + "/" + name;
        // Through links: a link counts as what it names; a broken one names nothing.
        struct stat info {};
        if (::fstatat(Folder, name.c_str(), &info, 0) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (!Walked.insert({info.st_dev, info.st_ino}).second)
                continue;
            const int child = ::openat(Folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                Walk(child, path, Walked, Files);
                ::close(child);
            }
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
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return files;
    std::set<TFolderId> walked{{info.st_dev, info.st_ino}};
    Walk(folder, root, walked, files);
    ::close(folder);
    return files;
}
