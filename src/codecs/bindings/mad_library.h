// Run-time binding of libmad (MP3 decoding): its functions bound by name, loaded the first time a component
// needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <mad.h>

#include <string>

// Every function bound, in binding order.
#define QPX_MAD_FUNCTIONS(X)                                                                                 \
    X(mad_decoder_init, Called)                                                                              \
    X(mad_decoder_finish, Called)                                                                            \
    X(mad_decoder_run, Called)                                                                               \
    X(mad_decoder_message, Bound)                                                                            \
    X(mad_stream_buffer, Called)                                                                             \
    X(mad_stream_skip, Bound)                                                                                \
    X(mad_stream_sync, Bound)

namespace MAD {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_MAD_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace MAD
