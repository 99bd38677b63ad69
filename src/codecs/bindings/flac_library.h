// Run-time binding of libFLAC (FLAC decoding, encoding and metadata objects): its functions bound by name,
// loaded at program start.
#pragma once

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <string>

namespace FLAC {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound.
extern decltype(&::FLAC__stream_decoder_new) FLAC__stream_decoder_new;
extern decltype(&::FLAC__stream_decoder_delete) FLAC__stream_decoder_delete;
extern decltype(&::FLAC__stream_decoder_init_stream) FLAC__stream_decoder_init_stream;
extern decltype(&::FLAC__stream_decoder_process_until_end_of_metadata)
    FLAC__stream_decoder_process_until_end_of_metadata;
extern decltype(&::FLAC__stream_decoder_process_single) FLAC__stream_decoder_process_single;
extern decltype(&::FLAC__stream_decoder_seek_absolute) FLAC__stream_decoder_seek_absolute;
extern decltype(&::FLAC__stream_decoder_flush) FLAC__stream_decoder_flush;
extern decltype(&::FLAC__stream_decoder_get_state) FLAC__stream_decoder_get_state;
extern decltype(&::FLAC__stream_decoder_finish) FLAC__stream_decoder_finish;
extern decltype(&::FLAC__stream_encoder_new) FLAC__stream_encoder_new;
extern decltype(&::FLAC__stream_encoder_delete) FLAC__stream_encoder_delete;
extern decltype(&::FLAC__stream_encoder_set_channels) FLAC__stream_encoder_set_channels;
extern decltype(&::FLAC__stream_encoder_set_bits_per_sample) FLAC__stream_encoder_set_bits_per_sample;
extern decltype(&::FLAC__stream_encoder_set_sample_rate) FLAC__stream_encoder_set_sample_rate;
extern decltype(&::FLAC__stream_encoder_set_compression_level) FLAC__stream_encoder_set_compression_level;
extern decltype(&::FLAC__stream_encoder_set_total_samples_estimate)
    FLAC__stream_encoder_set_total_samples_estimate;
extern decltype(&::FLAC__stream_encoder_set_metadata) FLAC__stream_encoder_set_metadata;
extern decltype(&::FLAC__stream_encoder_init_stream) FLAC__stream_encoder_init_stream;
extern decltype(&::FLAC__stream_encoder_process_interleaved) FLAC__stream_encoder_process_interleaved;
extern decltype(&::FLAC__stream_encoder_finish) FLAC__stream_encoder_finish;
extern decltype(&::FLAC__stream_encoder_get_state) FLAC__stream_encoder_get_state;
extern decltype(&::FLAC__metadata_object_new) FLAC__metadata_object_new;
extern decltype(&::FLAC__metadata_object_delete) FLAC__metadata_object_delete;
extern decltype(&::FLAC__metadata_object_seektable_template_append_spaced_points_by_samples)
    FLAC__metadata_object_seektable_template_append_spaced_points_by_samples;
extern decltype(&::FLAC__metadata_object_seektable_template_sort)
    FLAC__metadata_object_seektable_template_sort;
extern decltype(&::FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair)
    FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair;
extern decltype(&::FLAC__metadata_object_vorbiscomment_append_comment)
    FLAC__metadata_object_vorbiscomment_append_comment;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace FLAC
