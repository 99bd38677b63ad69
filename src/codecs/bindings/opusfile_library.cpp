#include "codecs/bindings/opusfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusFile {

std::string LibraryFileName = "libopusfile.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::op_open_callbacks) op_open_callbacks = nullptr;
decltype(&::op_free) op_free = nullptr;
decltype(&::op_head) op_head = nullptr;
decltype(&::op_pcm_total) op_pcm_total = nullptr;
decltype(&::op_read) op_read = nullptr;
decltype(&::op_pcm_seek) op_pcm_seek = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(op_open_callbacks, "op_open_callbacks", true);
    Bind(op_free, "op_free", true);
    Bind(op_head, "op_head", true);
    Bind(op_pcm_total, "op_pcm_total", true);
    Bind(op_read, "op_read", true);
    Bind(op_pcm_seek, "op_pcm_seek", true);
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
