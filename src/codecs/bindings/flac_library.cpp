#include "codecs/bindings/flac_library.h"

#include "codecs/bindings/library_binder.h"

namespace FLAC {

std::string LibraryFileName = "libFLAC.so.12";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::FLAC__stream_decoder_new) FLAC__stream_decoder_new = nullptr;
decltype(&::FLAC__stream_decoder_delete) FLAC__stream_decoder_delete = nullptr;
decltype(&::FLAC__stream_decoder_init_stream) FLAC__stream_decoder_init_stream = nullptr;
decltype(&::FLAC__stream_decoder_process_until_end_of_metadata)
    FLAC__stream_decoder_process_until_end_of_metadata = nullptr;
decltype(&::FLAC__stream_decoder_process_single) FLAC__stream_decoder_process_single = nullptr;
decltype(&::FLAC__stream_decoder_seek_absolute) FLAC__stream_decoder_seek_absolute = nullptr;
decltype(&::FLAC__stream_decoder_flush) FLAC__stream_decoder_flush = nullptr;
decltype(&::FLAC__stream_decoder_get_state) FLAC__stream_decoder_get_state = nullptr;
decltype(&::FLAC__stream_decoder_finish) FLAC__stream_decoder_finish = nullptr;
decltype(&::FLAC__stream_encoder_new) FLAC__stream_encoder_new = nullptr;
decltype(&::FLAC__stream_encoder_delete) FLAC__stream_encoder_delete = nullptr;
decltype(&::FLAC__stream_encoder_set_channels) FLAC__stream_encoder_set_channels = nullptr;
decltype(&::FLAC__stream_encoder_set_bits_per_sample) FLAC__stream_encoder_set_bits_per_sample = nullptr;
decltype(&::FLAC__stream_encoder_set_sample_rate) FLAC__stream_encoder_set_sample_rate = nullptr;
decltype(&::FLAC__stream_encoder_set_compression_level) FLAC__stream_encoder_set_compression_level = nullptr;
decltype(&::FLAC__stream_encoder_set_total_samples_estimate) FLAC__stream_encoder_set_total_samples_estimate =
    nullptr;
decltype(&::FLAC__stream_encoder_set_metadata) FLAC__stream_encoder_set_metadata = nullptr;
decltype(&::FLAC__stream_encoder_init_stream) FLAC__stream_encoder_init_stream = nullptr;
decltype(&::FLAC__stream_encoder_process_interleaved) FLAC__stream_encoder_process_interleaved = nullptr;
decltype(&::FLAC__stream_encoder_finish) FLAC__stream_encoder_finish = nullptr;
decltype(&::FLAC__stream_encoder_get_state) FLAC__stream_encoder_get_state = nullptr;
decltype(&::FLAC__metadata_object_new) FLAC__metadata_object_new = nullptr;
decltype(&::FLAC__metadata_object_delete) FLAC__metadata_object_delete = nullptr;
decltype(&::FLAC__metadata_object_seektable_template_append_spaced_points_by_samples)
    FLAC__metadata_object_seektable_template_append_spaced_points_by_samples = nullptr;
decltype(&::FLAC__metadata_object_seektable_template_sort) FLAC__metadata_object_seektable_template_sort =
    nullptr;
decltype(&::FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair)
    FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair = nullptr;
decltype(&::FLAC__metadata_object_vorbiscomment_append_comment)
    FLAC__metadata_object_vorbiscomment_append_comment = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(FLAC__stream_decoder_new, "FLAC__stream_decoder_new", true);
    Bind(FLAC__stream_decoder_delete, "FLAC__stream_decoder_delete", true);
    Bind(FLAC__stream_decoder_init_stream, "FLAC__stream_decoder_init_stream", true);
    Bind(FLAC__stream_decoder_process_until_end_of_metadata,
         "FLAC__stream_decoder_process_until_end_of_metadata", true);
    Bind(FLAC__stream_decoder_process_single, "FLAC__stream_decoder_process_single", true);
    Bind(FLAC__stream_decoder_seek_absolute, "FLAC__stream_decoder_seek_absolute", true);
    Bind(FLAC__stream_decoder_flush, "FLAC__stream_decoder_flush", true);
    Bind(FLAC__stream_decoder_get_state, "FLAC__stream_decoder_get_state", true);
    Bind(FLAC__stream_decoder_finish, "FLAC__stream_decoder_finish", true);
    Bind(FLAC__stream_encoder_new, "FLAC__stream_encoder_new", true);
    Bind(FLAC__stream_encoder_delete, "FLAC__stream_encoder_delete", true);
    Bind(FLAC__stream_encoder_set_channels, "FLAC__stream_encoder_set_channels", true);
    Bind(FLAC__stream_encoder_set_bits_per_sample, "FLAC__stream_encoder_set_bits_per_sample", true);
    Bind(FLAC__stream_encoder_set_sample_rate, "FLAC__stream_encoder_set_sample_rate", true);
    Bind(FLAC__stream_encoder_set_compression_level, "FLAC__stream_encoder_set_compression_level", true);
    Bind(FLAC__stream_encoder_set_total_samples_estimate, "FLAC__stream_encoder_set_total_samples_estimate",
         true);
    Bind(FLAC__stream_encoder_set_metadata, "FLAC__stream_encoder_set_metadata", true);
    Bind(FLAC__stream_encoder_init_stream, "FLAC__stream_encoder_init_stream", true);
    Bind(FLAC__stream_encoder_process_interleaved, "FLAC__stream_encoder_process_interleaved", true);
    Bind(FLAC__stream_encoder_finish, "FLAC__stream_encoder_finish", true);
    Bind(FLAC__stream_encoder_get_state, "FLAC__stream_encoder_get_state", true);
    Bind(FLAC__metadata_object_new, "FLAC__metadata_object_new", true);
    Bind(FLAC__metadata_object_delete, "FLAC__metadata_object_delete", true);
    Bind(FLAC__metadata_object_seektable_template_append_spaced_points_by_samples,
         "FLAC__metadata_object_seektable_template_append_spaced_points_by_samples", true);
    Bind(FLAC__metadata_object_seektable_template_sort, "FLAC__metadata_object_seektable_template_sort",
         true);
    Bind(FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair,
         "FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair", true);
    Bind(FLAC__metadata_object_vorbiscomment_append_comment,
         "FLAC__metadata_object_vorbiscomment_append_comment", true);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace FLAC
