#include "app/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace {

using TFolderId = std::pair<dev_t, ino_t>;

struct TWalk {
    std::set<TFolderId> Walked;
    std::vector<std::string> Files;
    std::vector<TLeftOut>* Unreadable;

    void Refuse(const std::string& Path, int Error) {
        if (Unreadable != nullptr)
            Unreadable->push_back(
                {Path, std::string("the folder cannot be read (") + std::strerror(Error) + ")"});
    }
};

// The names in the open folder Folder, without "." and "..", in byte order; empty, and the folder refused,
// when it cannot be read.
std::vector<std::string> SortedNames(int Folder, const std::string& Path, TWalk& Walk) {
    std::vector<std::string> names;
    const int copy = ::dup(Folder);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        Walk.Refuse(Path, errno);
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        Walk.Refuse(Path, errno);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Each folder is looked into through its parent's descriptor, so that paths longer than the system takes
// whole are still found (and then fail to open with their reason, rather than go unnoticed).
void WalkFolder(int Folder, const std::string& Path, TWalk& Walk) {
    for (const std::string& name : SortedNames(Folder, Path, Walk)) {
        const std::string path = Path == "/" ? "/" + name : Path + "/" + name;
        // Through links: a link counts as what it names; a broken one names nothing.
        struct stat info {};
        if (::fstatat(Folder, name.c_str(), &info, 0) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (!Walk.Walked.insert({info.st_dev, info.st_ino}).second)
                continue;
            const int child = ::openat(Folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child < 0) {
                Walk.Refuse(path, errno);
                continue;
            }
            WalkFolder(child, path, Walk);
            ::close(child);
        } else if (S_ISREG(info.st_mode)) {
            Walk.Files.push_back(path);
        }
    }
}

} // namespace

std::string WithoutTrailingSeparators(const std::string& Folder) {
    const size_t last = Folder.find_last_not_of('/');
    return last == std::string::npos ? (Folder.empty() ? Folder : "/") : Folder.substr(0, last + 1);
}

std::vector<std::string> FilesBelow(const std::string& Folder, std::vector<TLeftOut>* Unreadable) {
    TWalk walk{{}, {}, Unreadable};
    const std::string root = WithoutTrailingSeparators(Folder);
    struct stat info {};
    if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        walk.Refuse(root, errno);
        return {};
    }
    walk.Walked.insert({info.st_dev, info.st_ino});
    WalkFolder(folder, root, walk);
    ::close(folder);
    return std::move(walk.Files);
}
