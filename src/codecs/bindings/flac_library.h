// Run-time binding of libFLAC (FLAC decoding, encoding and metadata objects): its functions bound by name,
// loaded the first time a component needs it.
#pragma once

#include "codecs/bindings/function_list.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <string>

// Every function bound, in binding order.
#define QPX_FLAC_FUNCTIONS(X)                                                                                \
    X(FLAC__stream_decoder_new, Called)                                                                      \
    X(FLAC__stream_decoder_delete, Called)                                                                   \
    X(FLAC__stream_decoder_init_stream, Called)                                                              \
    X(FLAC__stream_decoder_process_until_end_of_metadata, Called)                                            \
    X(FLAC__stream_decoder_process_single, Called)                                                           \
    X(FLAC__stream_decoder_seek_absolute, Called)                                                            \
    X(FLAC__stream_decoder_flush, Called)                                                                    \
    X(FLAC__stream_decoder_get_state, Called)                                                                \
    X(FLAC__stream_encoder_new, Called)                                                                      \
    X(FLAC__stream_encoder_delete, Called)                                                                   \
    X(FLAC__stream_encoder_set_channels, Called)                                                             \
    X(FLAC__stream_encoder_set_bits_per_sample, Called)                                                      \
    X(FLAC__stream_encoder_set_sample_rate, Called)                                                          \
    X(FLAC__stream_encoder_set_compression_level, Called)                                                    \
    X(FLAC__stream_encoder_set_total_samples_estimate, Called)                                               \
    X(FLAC__stream_encoder_set_metadata, Called)                                                             \
    X(FLAC__stream_encoder_init_stream, Called)                                                              \
    X(FLAC__stream_encoder_process_interleaved, Called)                                                      \
    X(FLAC__stream_encoder_finish, Called)                                                                   \
    X(FLAC__stream_encoder_get_state, Called)                                                                \
    X(FLAC__metadata_object_new, Called)                                                                     \
    X(FLAC__metadata_object_delete, Called)                                                                  \
    X(FLAC__metadata_object_seektable_template_append_spaced_points_by_samples, Called)                      \
    X(FLAC__metadata_object_seektable_template_sort, Called)                                                 \
    X(FLAC__metadata_object_vorbiscomment_append_comment, Called)

namespace FLAC {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
QPX_FLAC_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Loads the library unless that was tried since the last release (thread-safe); whether it is loaded.
bool NeedLibrary();
// Releases the library, clearing LibraryLoaded and every pointer; a later need loads it again.
void UnloadLibrary();

} // namespace FLAC
