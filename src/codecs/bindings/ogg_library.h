// Run-time binding of libogg (Ogg page framing): its functions bound by name, loaded the first time a
// component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <ogg/ogg.h>

#include <string>

// Exported by older libogg versions only; no current header declares them, so they are declared here
// for the list (current libraries lack them too, and their pointers stay null).
extern "C" {
long oggpack_look_huff(oggpack_buffer* b, int bits);
void oggpack_adv_huff(oggpack_buffer* b, int bits);
}

// Every function bound, in binding order.
#define QPX_OGG_FUNCTIONS(X)                                                                                 \
    X(ogg_stream_init, Called)                                                                               \
    X(ogg_stream_clear, Called)                                                                              \
    X(ogg_stream_reset, Bound)                                                                               \
    X(ogg_stream_destroy, Bound)                                                                             \
    X(ogg_stream_eos, Bound)                                                                                 \
    X(ogg_page_checksum_set, Bound)                                                                          \
    X(ogg_page_version, Bound)                                                                               \
    X(ogg_page_continued, Bound)                                                                             \
    X(ogg_page_bos, Bound)                                                                                   \
    X(ogg_page_eos, Called)                                                                                  \
    X(ogg_page_granulepos, Bound)                                                                            \
    X(ogg_page_serialno, Bound)                                                                              \
    X(ogg_page_pageno, Bound)                                                                                \
    X(ogg_page_packets, Bound)                                                                               \
    X(ogg_packet_clear, Bound)                                                                               \
    X(oggpack_writeinit, Bound)                                                                              \
    X(oggpack_reset, Bound)                                                                                  \
    X(oggpack_writeclear, Bound)                                                                             \
    X(oggpack_readinit, Bound)                                                                               \
    X(oggpack_write, Bound)                                                                                  \
    X(oggpack_look, Bound)                                                                                   \
    X(oggpack_look_huff, Bound)                                                                              \
    X(oggpack_look1, Bound)                                                                                  \
    X(oggpack_adv, Bound)                                                                                    \
    X(oggpack_adv_huff, Bound)                                                                               \
    X(oggpack_adv1, Bound)                                                                                   \
    X(oggpack_read, Bound)                                                                                   \
    X(oggpack_read1, Bound)                                                                                  \
    X(oggpack_bytes, Bound)                                                                                  \
    X(oggpack_bits, Bound)                                                                                   \
    X(oggpack_get_buffer, Bound)                                                                             \
    X(ogg_stream_packetin, Called)                                                                           \
    X(ogg_stream_pageout, Called)                                                                            \
    X(ogg_stream_flush, Called)                                                                              \
    X(ogg_sync_init, Bound)                                                                                  \
    X(ogg_sync_clear, Bound)                                                                                 \
    X(ogg_sync_reset, Bound)                                                                                 \
    X(ogg_sync_destroy, Bound)                                                                               \
    X(ogg_sync_buffer, Bound)                                                                                \
    X(ogg_sync_wrote, Bound)                                                                                 \
    X(ogg_sync_pageseek, Bound)                                                                              \
    X(ogg_sync_pageout, Bound)                                                                               \
    X(ogg_stream_pagein, Bound)                                                                              \
    X(ogg_stream_packetout, Bound)                                                                           \
    X(ogg_stream_packetpeek, Bound)

namespace ogg {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_OGG_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace ogg
