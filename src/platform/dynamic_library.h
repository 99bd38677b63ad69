// TDynamicLibrary: a shared library loaded by file name while the program runs, its symbols looked up by
// name.
#pragma once

#include <string>

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary() { Unload(); }
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads with the ordinary library search; false (and Error() set) when it cannot be loaded.
    bool Load(const std::string& FileName);
    void Unload();
    bool Loaded() const { return FHandle != nullptr; }
    void* Handle() const { return FHandle; }
    // The address of a symbol, or null when the library lacks it.
    void* Symbol(const char* Name) const;
    const std::string& Error() const { return FError; }

private:
    void* FHandle = nullptr;
    std::string FError;
};
