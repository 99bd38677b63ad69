#include "codecs/bindings/opusenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusEnc {

std::string LibraryFileName = "libopusenc.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::ope_comments_create) ope_comments_create = nullptr;
decltype(&::ope_comments_add_string) ope_comments_add_string = nullptr;
decltype(&::ope_comments_destroy) ope_comments_destroy = nullptr;
decltype(&::ope_encoder_create_callbacks) ope_encoder_create_callbacks = nullptr;
decltype(&::ope_encoder_flush_header) ope_encoder_flush_header = nullptr;
decltype(&::ope_encoder_ctl) ope_encoder_ctl = nullptr;
decltype(&::ope_encoder_write) ope_encoder_write = nullptr;
decltype(&::ope_encoder_drain) ope_encoder_drain = nullptr;
decltype(&::ope_encoder_destroy) ope_encoder_destroy = nullptr;
decltype(&::ope_strerror) ope_strerror = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(ope_comments_create, "ope_comments_create", true);
    Bind(ope_comments_add_string, "ope_comments_add_string", true);
    Bind(ope_comments_destroy, "ope_comments_destroy", true);
    Bind(ope_encoder_create_callbacks, "ope_encoder_create_callbacks", true);
    Bind(ope_encoder_flush_header, "ope_encoder_flush_header", true);
    Bind(ope_encoder_ctl, "ope_encoder_ctl", true);
    Bind(ope_encoder_write, "ope_encoder_write", true);
    Bind(ope_encoder_drain, "ope_encoder_drain", true);
    Bind(ope_encoder_destroy, "ope_encoder_destroy", true);
    Bind(ope_strerror, "ope_strerror", true);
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
