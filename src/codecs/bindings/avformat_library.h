// Run-time binding of libavformat (FFmpeg's demuxers and muxers over the program's own I/O): its functions
// bound by name, loaded the first time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include <string>

// Every function bound, in binding order.
#define QPX_AVFORMAT_FUNCTIONS(X)                                                                            \
    X(avformat_alloc_context, Called)                                                                        \
    X(avformat_free_context, Called)                                                                         \
    X(avformat_open_input, Called)                                                                           \
    X(avformat_find_stream_info, Called)                                                                     \
    X(avformat_close_input, Called)                                                                          \
    X(av_read_frame, Called)                                                                                 \
    X(avio_alloc_context, Called)                                                                            \
    X(avio_context_free, Called)                                                                             \
    X(avio_flush, Called)                                                                                    \
    X(avformat_alloc_output_context2, Called)                                                                \
    X(avformat_new_stream, Called)                                                                           \
    X(avformat_write_header, Called)                                                                         \
    X(av_interleaved_write_frame, Called)                                                                    \
    X(av_write_trailer, Called)                                                                              \
    X(avformat_version, Bound)

namespace LibAVFormat {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_AVFORMAT_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace LibAVFormat
