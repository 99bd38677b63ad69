/*
 * Holds one dlopen handle at a time; Load closes the previous library first, so after a failure
 * none is loaded.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

bool TDynamicLibrary::Load(const std::string& FileName) {
    Unload();
    // RTLD_NOW reports unresolved functions here rather than at their first call.
    FHandle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) {
        const char* error = ::dlerror();
        FError = error != nullptr ? error : "unknown error";
        return false;
    }
    FError.clear();
    return true;
}

void TDynamicLibrary::Unload() {
    if (FHandle != nullptr) {
        ::dlclose(FHandle);
        FHandle = nullptr;
    }
}

void* TDynamicLibrary::Symbol(const char* Name) const {
    return FHandle != nullptr ? ::dlsym(FHandle, Name) : nullptr;
}
