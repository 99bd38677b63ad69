// Run-time binding of libebur128 (EBU R128 loudness): its functions bound by name, loaded the
// first time a component asks for it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <ebur128.h>

#include <string>

// Every function bound, in binding order.
#define QPX_EBUR128_FUNCTIONS(X)                                                                             \
    X(ebur128_init, Called)                                                                                  \
    X(ebur128_destroy, Called)                                                                               \
    X(ebur128_set_channel, Called)                                                                           \
    X(ebur128_add_frames_float, Called)                                                                      \
    X(ebur128_loudness_global, Called)                                                                       \
    X(ebur128_loudness_global_multiple, Called)

namespace Ebur128 {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_EBUR128_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name now (again, when it was loaded before).
void LoadLibrary();
// Releases the library; the next check loads it again. No measurement state may be alive.
void UnloadLibrary();

} // namespace Ebur128

// Loads the library on the first call from any thread; true when it is there with every called name.
bool Ebur128LibraryAvailable();
// The same, raising EAudioException "libebur128.so.1 library could not be loaded." when it is not.
void CheckEbur128Library();
