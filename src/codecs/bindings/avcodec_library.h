// Run-time binding of libavcodec (FFmpeg's decoders and encoders): its functions bound by name, loaded the
// first time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

// Every function bound, in binding order.
#define QPX_AVCODEC_FUNCTIONS(X)                                                                             \
    X(avcodec_find_decoder, Called)                                                                          \
    X(avcodec_find_encoder_by_name, Called)                                                                  \
    X(avcodec_get_name, Called)                                                                              \
    X(avcodec_alloc_context3, Called)                                                                        \
    X(avcodec_free_context, Called)                                                                          \
    X(avcodec_parameters_to_context, Called)                                                                 \
    X(avcodec_parameters_from_context, Called)                                                               \
    X(avcodec_open2, Called)                                                                                 \
    X(avcodec_send_packet, Called)                                                                           \
    X(avcodec_receive_frame, Called)                                                                         \
    X(avcodec_send_frame, Called)                                                                            \
    X(avcodec_receive_packet, Called)                                                                        \
    X(av_packet_alloc, Called)                                                                               \
    X(av_packet_free, Called)                                                                                \
    X(av_packet_unref, Called)                                                                               \
    X(av_packet_rescale_ts, Called)                                                                          \
    X(avcodec_version, Bound)

namespace LibAVCodec {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_AVCODEC_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace LibAVCodec
