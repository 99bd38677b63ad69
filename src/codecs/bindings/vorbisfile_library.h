// Run-time binding of libvorbisfile (Ogg Vorbis decoding): its functions bound by name, loaded the first
// time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <vorbis/vorbisfile.h>

#include <string>

// Every function bound, in binding order.
#define QPX_VORBISFILE_FUNCTIONS(X)                                                                          \
    X(ov_clear, Called)                                                                                      \
    X(ov_open_callbacks, Called)                                                                             \
    X(ov_test_callbacks, Bound)                                                                              \
    X(ov_test_open, Bound)                                                                                   \
    X(ov_bitrate, Bound)                                                                                     \
    X(ov_bitrate_instant, Bound)                                                                             \
    X(ov_streams, Called)                                                                                    \
    X(ov_seekable, Bound)                                                                                    \
    X(ov_serialnumber, Bound)                                                                                \
    X(ov_raw_total, Called)                                                                                  \
    X(ov_pcm_total, Called)                                                                                  \
    X(ov_time_total, Bound)                                                                                  \
    X(ov_raw_seek, Bound)                                                                                    \
    X(ov_pcm_seek, Called)                                                                                   \
    X(ov_pcm_seek_page, Bound)                                                                               \
    X(ov_time_seek, Bound)                                                                                   \
    X(ov_time_seek_page, Bound)                                                                              \
    X(ov_raw_tell, Called)                                                                                   \
    X(ov_pcm_tell, Bound)                                                                                    \
    X(ov_time_tell, Bound)                                                                                   \
    X(ov_info, Called)                                                                                       \
    X(ov_comment, Bound)                                                                                     \
    X(ov_read_float, Bound)                                                                                  \
    X(ov_read, Called)

namespace VorbisFile {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_VORBISFILE_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace VorbisFile
