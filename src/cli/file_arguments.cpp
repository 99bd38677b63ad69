#include "cli/file_arguments.h"

#include "app/folder_files.h"
#include "app/form1.h"
#include "cli/cli_options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

std::vector<std::string> ReadFileNames(std::istream& In, bool NulSeparated) {
    std::vector<std::string> names;
    std::string name;
    while (std::getline(In, name, NulSeparated ? '\0' : '\n')) {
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

std::vector<TFileArgument> ExpandFolders(const std::vector<std::string>& Names) {
    std::vector<TFileArgument> files;
    for (const std::string& name : Names) {
        std::error_code error;
        if (!std::filesystem::is_directory(name, error)) {
            files.push_back({name, {}});
            continue;
        }
        const std::string root = WithoutTrailingSeparators(name);
        const size_t before = files.size();
        for (std::string& path : FilesBelow(root))
            if (TForm1::HasSupportedExtension(path))
                files.push_back({std::move(path), root});
        if (files.size() == before)
            files.push_back({name, {}, true});
    }
    return files;
}
