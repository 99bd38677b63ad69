// TLibraryBinder and LoadAndBind: the loading and name binding shared by the codec library bindings.
#pragma once

#include "platform/dynamic_library.h"

#include <string>

// Stores each looked-up function in its pointer variable and notes whether a called name is missing.
class TLibraryBinder {
public:
    explicit TLibraryBinder(const TDynamicLibrary& Library) : FLibrary(Library) {}

    template <typename F> void operator()(F& Pointer, const char* Name, bool Called = false) {
        Pointer = reinterpret_cast<F>(FLibrary.Symbol(Name));
        if (Called && Pointer == nullptr)
            FComplete = false;
    }
    // True when every name marked as called was found.
    bool Complete() const { return FComplete; }

private:
    const TDynamicLibrary& FLibrary;
    bool FComplete = true;
};

using TBindNames = void (*)(TLibraryBinder& Bind);

// Loads FileName into Library and binds every name through BindNames. True when the library loaded and
// every called name is bound; otherwise the library is released and every pointer is null.
bool LoadAndBind(TDynamicLibrary& Library, const std::string& FileName, TBindNames BindNames);
