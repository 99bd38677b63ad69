// Run-time binding of libvorbisenc (Vorbis encoder set-up): its functions bound by name, loaded the first
// time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <vorbis/vorbisenc.h>

#include <string>

// Every function bound, in binding order.
#define QPX_VORBISENC_FUNCTIONS(X)                                                                           \
    X(vorbis_encode_init, Called)                                                                            \
    X(vorbis_encode_setup_managed, Bound)                                                                    \
    X(vorbis_encode_setup_vbr, Called)                                                                       \
    X(vorbis_encode_init_vbr, Bound)                                                                         \
    X(vorbis_encode_setup_init, Called)                                                                      \
    X(vorbis_encode_ctl, Bound)

namespace VorbisEnc {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_VORBISENC_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace VorbisEnc
