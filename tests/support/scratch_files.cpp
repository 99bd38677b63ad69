/*
 * Gives tests a scratch folder that lasts as long as its TScratchDir object, and helpers that read
 * whole files and ask Linux how much this process has read.
 */
#include "support/scratch_files.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

TScratchDir::TScratchDir() {
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // The process id separates test programs running side by side, the counter separates
        // objects within one of them.
        FRoot = base / ("qpx-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // False means that the folder already exists, perhaps left by an earlier process with the
        // same id, so the next number is tried.
        if (std::filesystem::create_directory(FRoot))
            return;
    }
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    // The overload with an error_code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FRoot, ignored);
}

std::string TScratchDir::Path(const std::string& Name) const {
    return (FRoot / Name).string();
}

std::string TScratchDir::Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const {
    std::string path = Path(Name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
    return path;
}

int64_t ProcessBytesRead() {
    // "rchar" counts what read calls returned, whether or not it came from the disk.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

std::vector<uint8_t> FileBytes(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
