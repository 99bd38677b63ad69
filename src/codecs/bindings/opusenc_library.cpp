#include "codecs/bindings/opusenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusEnc {

std::string LibraryFileName = "libopusenc.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_OPUSENC_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_OPUSENC_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace OpusEnc
