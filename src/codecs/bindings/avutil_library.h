// Run-time binding of libavutil (FFmpeg's frames, buffers, channel layouts and error texts): its functions
// bound by name, loaded the first time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

#include <string>

// Every function bound, in binding order.
#define QPX_AVUTIL_FUNCTIONS(X)                                                                              \
    X(av_frame_alloc, Called)                                                                                \
    X(av_frame_free, Called)                                                                                 \
    X(av_frame_unref, Called)                                                                                \
    X(av_frame_get_buffer, Called)                                                                           \
    X(av_frame_make_writable, Called)                                                                        \
    X(av_malloc, Called)                                                                                     \
    X(av_max_alloc, Called)                                                                                  \
    X(av_freep, Called)                                                                                      \
    X(av_strerror, Called)                                                                                   \
    X(av_log_set_level, Called)                                                                              \
    X(av_channel_layout_default, Called)                                                                     \
    X(av_channel_layout_copy, Called)                                                                        \
    X(av_channel_layout_uninit, Called)                                                                      \
    X(av_get_bytes_per_sample, Called)                                                                       \
    X(av_sample_fmt_is_planar, Called)                                                                       \
    X(av_rescale_q, Called)                                                                                  \
    X(av_dict_set, Called)                                                                                   \
    X(av_dict_free, Called)                                                                                  \
    X(avutil_version, Bound)

namespace LibAVUtil {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_AVUTIL_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace LibAVUtil
