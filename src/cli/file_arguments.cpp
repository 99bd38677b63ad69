/*
 * Turns the names a run was given into the files it works on. ReadFileList splits a list through
 * ReadFileNames, ExpandFolders replaces folders by what a walk finds in them, and FileIdentity
 * gives a key by which two spellings of one file compare equal. The filter for the output folder
 * lives for one ExpandFolders call and remembers the folders it has resolved.
 */
#include "cli/file_arguments.h"

#include "app/folder_files.h"
#include "app/form1.h"
#include "cli/cli_options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder with its links resolved and a trailing separator, so that a prefix test finds what lies in it.
std::string ResolvedFolder(const std::string& Folder) {
    // weakly_canonical accepts a path whose end does not exist yet, as an output folder may not.
    // The added separator keeps "/music/out2/" from matching "/music/out/".
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(Folder, error), error);
    return error ? std::string() : (resolved / "").string();
}

// Tells whether a file found in a walk lies in the output folder; each folder is resolved once.
class TOutputFolderFilter {
public:
    explicit TOutputFolderFilter(const std::string& OutputFolder) : FOutput(ResolvedFolder(OutputFolder)) {}

    bool Holds(const std::string& Path) {
        // Every path begins with an empty prefix, so without this test an output folder that did
        // not resolve would filter out everything.
        if (FOutput.empty())
            return false;
        const std::string folder = fs::path(Path).parent_path().string();
        auto found = FResolved.find(folder);
        // A bare file name has an empty parent, which stands for the current folder.
        if (found == FResolved.end())
            found = FResolved.emplace(folder, ResolvedFolder(folder.empty() ? "." : folder)).first;
        return found->second.rfind(FOutput, 0) == 0;
    }

private:
    const std::string FOutput;
    std::map<std::string, std::string> FResolved;
};

} // namespace

std::vector<std::string> ReadFileNames(std::istream& In, bool NulSeparated) {
    std::vector<std::string> names;
    std::string name;
    while (std::getline(In, name, NulSeparated ? '\0' : '\n')) {
        // Only line mode drops the CR; a name ended by NUL may hold one of its own.
        if (!NulSeparated && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> ReadFileList(const std::string& FileName, bool NulSeparated) {
    if (FileName == "-") {
        std::vector<std::string> names = ReadFileNames(std::cin, NulSeparated);
        // The end of input sets other flags; bad() means a real read error, and the names read so
        // far are dropped.
        if (std::cin.bad())
            throw TUsageError("--files-from: standard input could not be read");
        return names;
    }
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        throw TUsageError("--files-from: cannot open '" + FileName + "': " + std::strerror(errno));
    std::vector<std::string> names = ReadFileNames(in, NulSeparated);
    if (in.bad())
        throw TUsageError("--files-from: cannot read '" + FileName + "'");
    return names;
}

std::vector<TFileArgument> ExpandFolders(const std::vector<std::string>& Names,
                                         const std::string& OutputFolder) {
    TOutputFolderFilter inOutput(OutputFolder);
    std::vector<TFileArgument> files;
    for (const std::string& name : Names) {
        std::error_code error;
        // A name that is missing or cannot be looked at is no folder here. It stays in the list as
        // given, without the extension and output folder tests.
        if (!std::filesystem::is_directory(name, error)) {
            files.push_back({name, {}, false, {}});
            continue;
        }
        const std::string root = WithoutTrailingSeparators(name);
        // Compared after the walk to see whether this folder added anything: 5 before and 5 after
        // means it holds no supported file, unless part of it could not be read.
        const size_t before = files.size();
        std::vector<TLeftOut> unreadable;
        for (std::string& path : FilesBelow(root, &unreadable))
            if (TForm1::HasSupportedExtension(path) && !inOutput.Holds(path))
                files.push_back({std::move(path), root, false, {}});
        if (files.size() == before && unreadable.empty())
            files.push_back({name, {}, true, {}});
        for (TLeftOut& folder : unreadable)
            files.push_back({std::move(folder.Path), root, false, std::move(folder.Reason)});
    }
    return files;
}

std::string FileIdentity(const std::string& Path) {
    // stat follows links, so a link and its target get the same key.
    struct stat status {};
    if (::stat(Path.c_str(), &status) == 0)
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    std::error_code error;
    const fs::path absolute = fs::absolute(Path, error);
    // Works on the text alone and resolves no links. The key of a missing file therefore changes
    // once the file exists.
    return (error ? fs::path(Path) : absolute).lexically_normal().string();
}
