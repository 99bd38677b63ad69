// Run-time binding of libopusfile (Ogg Opus decoding): its functions bound by name, loaded at program start.
#pragma once

#include <opusfile.h>

#include <string>

namespace OpusFile {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
extern decltype(&::op_open_callbacks) op_open_callbacks;
extern decltype(&::op_free) op_free;
extern decltype(&::op_head) op_head;
extern decltype(&::op_pcm_total) op_pcm_total;
extern decltype(&::op_read) op_read;
extern decltype(&::op_pcm_seek) op_pcm_seek;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace OpusFile
