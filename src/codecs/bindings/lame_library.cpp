#include "codecs/bindings/lame_library.h"

#include "codecs/bindings/library_binder.h"

namespace lame {

std::string LibraryFileName = "libmp3lame.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_LAME_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

int Users = 0;

void BindNames(TLibraryBinder& Bind) {
    QPX_LAME_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLameLibrary() {
    if (!LibraryLoaded)
        Module.Load();
    if (LibraryLoaded)
        ++Users;
}

void UnloadLameLibrary() {
    if (Users == 0 || --Users > 0)
        return;
    LibraryLoaded = false;
    Module.Unload();
}

} // namespace lame
