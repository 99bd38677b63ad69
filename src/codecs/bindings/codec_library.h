// Run-time binding of libvorbis (Vorbis analysis and comments): its functions bound by name, loaded the first
// time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <vorbis/codec.h>

#include <string>

// Every function bound, in binding order.
#define QPX_VORBIS_FUNCTIONS(X)                                                                              \
    X(vorbis_info_init, Called)                                                                              \
    X(vorbis_info_clear, Called)                                                                             \
    X(vorbis_info_blocksize, Bound)                                                                          \
    X(vorbis_comment_init, Called)                                                                           \
    X(vorbis_comment_add, Called)                                                                            \
    X(vorbis_comment_add_tag, Called)                                                                        \
    X(vorbis_comment_query, Bound)                                                                           \
    X(vorbis_comment_query_count, Bound)                                                                     \
    X(vorbis_comment_clear, Called)                                                                          \
    X(vorbis_block_init, Called)                                                                             \
    X(vorbis_block_clear, Called)                                                                            \
    X(vorbis_dsp_clear, Called)                                                                              \
    X(vorbis_analysis_init, Called)                                                                          \
    X(vorbis_commentheader_out, Bound)                                                                       \
    X(vorbis_analysis_headerout, Called)                                                                     \
    X(vorbis_analysis_buffer, Called)                                                                        \
    X(vorbis_analysis_wrote, Called)                                                                         \
    X(vorbis_analysis_blockout, Called)                                                                      \
    X(vorbis_analysis, Called)                                                                               \
    X(vorbis_bitrate_addblock, Called)                                                                       \
    X(vorbis_bitrate_flushpacket, Called)                                                                    \
    X(vorbis_synthesis_headerin, Bound)                                                                      \
    X(vorbis_synthesis_init, Bound)                                                                          \
    X(vorbis_synthesis, Bound)                                                                               \
    X(vorbis_synthesis_blockin, Bound)                                                                       \
    X(vorbis_synthesis_pcmout, Bound)                                                                        \
    X(vorbis_synthesis_read, Bound)                                                                          \
    X(vorbis_packet_blocksize, Bound)

namespace Codec {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_VORBIS_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace Codec
