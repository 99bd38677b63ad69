// Run-time binding of libvorbisenc (Vorbis encoder set-up): its functions bound by name, loaded at program
// start.
#pragma once

#include <vorbis/vorbisenc.h>

#include <string>

namespace VorbisEnc {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::vorbis_encode_init) vorbis_encode_init;
extern decltype(&::vorbis_encode_setup_managed) vorbis_encode_setup_managed;
extern decltype(&::vorbis_encode_setup_vbr) vorbis_encode_setup_vbr;
extern decltype(&::vorbis_encode_init_vbr) vorbis_encode_init_vbr;
extern decltype(&::vorbis_encode_setup_init) vorbis_encode_setup_init;
extern decltype(&::vorbis_encode_ctl) vorbis_encode_ctl;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace VorbisEnc
