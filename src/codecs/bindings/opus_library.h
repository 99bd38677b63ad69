// Run-time binding of libopus (the Opus codec under opusfile and libopusenc): its functions bound by name,
// loaded at program start.
#pragma once

#include <opus.h>

#include <string>

namespace Opus {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
extern decltype(&::opus_strerror) opus_strerror;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace Opus
