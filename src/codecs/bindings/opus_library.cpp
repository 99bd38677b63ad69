#include "codecs/bindings/opus_library.h"

#include "codecs/bindings/library_binder.h"

namespace Opus {

std::string LibraryFileName = "libopus.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::opus_strerror) opus_strerror = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(opus_strerror, "opus_strerror", true);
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
