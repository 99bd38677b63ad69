#include "codecs/bindings/opusfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusFile {

std::string LibraryFileName = "libopusfile.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_OPUSFILE_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_OPUSFILE_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace OpusFile
