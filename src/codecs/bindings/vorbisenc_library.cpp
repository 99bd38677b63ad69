#include "codecs/bindings/vorbisenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisEnc {

std::string LibraryFileName = "libvorbisenc.so.2";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_VORBISENC_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_VORBISENC_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace VorbisEnc
