#include "codecs/bindings/vorbisenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisEnc {

std::string LibraryFileName = "libvorbisenc.so.2";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::vorbis_encode_init) vorbis_encode_init = nullptr;
decltype(&::vorbis_encode_setup_managed) vorbis_encode_setup_managed = nullptr;
decltype(&::vorbis_encode_setup_vbr) vorbis_encode_setup_vbr = nullptr;
decltype(&::vorbis_encode_init_vbr) vorbis_encode_init_vbr = nullptr;
decltype(&::vorbis_encode_setup_init) vorbis_encode_setup_init = nullptr;
decltype(&::vorbis_encode_ctl) vorbis_encode_ctl = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(vorbis_encode_init, "vorbis_encode_init", true);
    Bind(vorbis_encode_setup_managed, "vorbis_encode_setup_managed");
    Bind(vorbis_encode_setup_vbr, "vorbis_encode_setup_vbr", true);
    Bind(vorbis_encode_init_vbr, "vorbis_encode_init_vbr");
    Bind(vorbis_encode_setup_init, "vorbis_encode_setup_init", true);
    Bind(vorbis_encode_ctl, "vorbis_encode_ctl");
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
