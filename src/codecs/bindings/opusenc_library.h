// Run-time binding of libopusenc (Ogg Opus encoding): its functions bound by name, loaded at program start.
#pragma once

#include <opusenc.h>

#include <string>

namespace OpusEnc {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
extern decltype(&::ope_comments_create) ope_comments_create;
extern decltype(&::ope_comments_add_string) ope_comments_add_string;
extern decltype(&::ope_comments_destroy) ope_comments_destroy;
extern decltype(&::ope_encoder_create_callbacks) ope_encoder_create_callbacks;
extern decltype(&::ope_encoder_flush_header) ope_encoder_flush_header;
extern decltype(&::ope_encoder_ctl) ope_encoder_ctl;
extern decltype(&::ope_encoder_write) ope_encoder_write;
extern decltype(&::ope_encoder_drain) ope_encoder_drain;
extern decltype(&::ope_encoder_destroy) ope_encoder_destroy;
extern decltype(&::ope_strerror) ope_strerror;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace OpusEnc
