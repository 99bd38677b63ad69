#include "codecs/bindings/vorbisfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisFile {

std::string LibraryFileName = "libvorbisfile.so.3";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_VORBISFILE_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_VORBISFILE_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace VorbisFile
