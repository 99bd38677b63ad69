#include "cli/output_names.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <unistd.h>

std::string TooLongNameError(const std::string& Output) {
    const std::filesystem::path path(Output);
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    // The folder may not exist yet (it is made later); the limits of the system's usual ones apply then.
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (path.filename().string().size() <= static_cast<size_t>(nameMax) && Output.size() < PATH_MAX)
        return {};
    return "Cannot create file \"" + Output + "\". " + std::strerror(ENAMETOOLONG);
}
