#include "codecs/bindings/library_binder.h"

#include <dlfcn.h>

bool LoadAndBind(TDynamicLibrary& Library, const std::string& FileName, TBindNames BindNames) {
    Library.Load(FileName);
    TLibraryBinder bound(Library);
    BindNames(bound);
    if (Library.Loaded() && bound.Complete())
        return true;
    // A library without every called function is no use; drop it and leave no pointer into it.
    Library.Unload();
    TLibraryBinder cleared(Library);
    BindNames(cleared);
    return false;
}

void TLibraryModule::LoadLocked() {
    FLoaded = LoadAndBind(FLibrary, FFileName, FBindNames);
    FHandle = FLibrary.Handle();
    FTried = true;
    // One more reference that is never given back keeps the library mapped after its release.
    if (FLoaded && FResidence == rsResident)
        ::dlopen(FFileName.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void TLibraryModule::Load() {
    std::lock_guard lock(FLock);
    LoadLocked();
}

bool TLibraryModule::Need() {
    std::lock_guard lock(FLock);
    if (!FTried)
        LoadLocked();
    return FLoaded;
}

void TLibraryModule::Unload() {
    std::lock_guard lock(FLock);
    FLibrary.Unload();
    // No pointer may outlive the library it points into.
    TLibraryBinder cleared(FLibrary);
    FBindNames(cleared);
    FLoaded = false;
    FHandle = nullptr;
    FTried = false;
}
