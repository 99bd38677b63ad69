// Files for tests: a scratch folder removed afterwards, byte images written into it and read back, and the
// number of bytes this process has read from files so far.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TScratchDir {
public:
    // A new, empty folder of its own under the system's temporary folder.
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path(const std::string& Name) const;
    // Writes Bytes as the file Name (replacing it) and returns its path.
    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const;

private:
    std::filesystem::path FRoot;
};

// The whole file at Path; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& Path);

// Bytes returned so far by this process's read calls; -1 when the system does not count them.
int64_t ProcessBytesRead();
