// Run-time binding of libmad (MP3 decoding): its functions bound by name, loaded at program start.
#pragma once

#include <mad.h>

#include <string>

namespace MAD {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::mad_decoder_init) mad_decoder_init;
extern decltype(&::mad_decoder_finish) mad_decoder_finish;
extern decltype(&::mad_decoder_run) mad_decoder_run;
extern decltype(&::mad_decoder_message) mad_decoder_message;
extern decltype(&::mad_stream_buffer) mad_stream_buffer;
extern decltype(&::mad_stream_skip) mad_stream_skip;
extern decltype(&::mad_stream_sync) mad_stream_sync;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace MAD
