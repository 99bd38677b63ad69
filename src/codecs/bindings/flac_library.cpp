#include "codecs/bindings/flac_library.h"

#include "codecs/bindings/library_binder.h"

namespace FLAC {

std::string LibraryFileName = "libFLAC.so.12";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_FLAC_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_FLAC_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace FLAC
