#include "codecs/bindings/opus_library.h"

#include "codecs/bindings/library_binder.h"

namespace Opus {

std::string LibraryFileName = "libopus.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_OPUS_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_OPUS_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace Opus
