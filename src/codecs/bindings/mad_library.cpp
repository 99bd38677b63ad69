#include "codecs/bindings/mad_library.h"

#include "codecs/bindings/library_binder.h"

namespace MAD {

std::string LibraryFileName = "libmad.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

QPX_MAD_FUNCTIONS(QPX_DEFINE_FUNCTION)

namespace {

void BindNames(TLibraryBinder& Bind) {
    QPX_MAD_FUNCTIONS(QPX_BIND_FUNCTION);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace MAD
