#include "codecs/bindings/library_binder.h"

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

void TLibraryModule::Load() {
    FLoaded = LoadAndBind(FLibrary, FFileName, FBindNames);
    FHandle = FLibrary.Handle();
}

void TLibraryModule::Unload() {
    FLibrary.Unload();
    FHandle = nullptr;
}
