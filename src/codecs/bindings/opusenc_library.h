// Run-time binding of libopusenc (Ogg Opus encoding): its functions bound by name, loaded the first time a
// component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <opusenc.h>

#include <string>

// Every function bound, in binding order.
#define QPX_OPUSENC_FUNCTIONS(X)                                                                             \
    X(ope_comments_create, Called)                                                                           \
    X(ope_comments_add_string, Called)                                                                       \
    X(ope_comments_destroy, Called)                                                                          \
    X(ope_encoder_create_callbacks, Called)                                                                  \
    X(ope_encoder_flush_header, Called)                                                                      \
    X(ope_encoder_ctl, Called)                                                                               \
    X(ope_encoder_write, Called)                                                                             \
    X(ope_encoder_drain, Called)                                                                             \
    X(ope_encoder_destroy, Called)                                                                           \
    X(ope_strerror, Called)

namespace OpusEnc {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_OPUSENC_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace OpusEnc
