// Run-time binding of the LAME MP3 encoder library: its functions bound by name, loaded while a TMP3Out
// lives.
#pragma once

#include <lame/lame.h>

#include <string>

namespace lame {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::lame_init) lame_init;
extern decltype(&::lame_set_num_samples) lame_set_num_samples;
extern decltype(&::lame_get_num_samples) lame_get_num_samples;
extern decltype(&::lame_set_in_samplerate) lame_set_in_samplerate;
extern decltype(&::lame_get_in_samplerate) lame_get_in_samplerate;
extern decltype(&::lame_set_num_channels) lame_set_num_channels;
extern decltype(&::lame_get_num_channels) lame_get_num_channels;
extern decltype(&::lame_set_scale) lame_set_scale;
extern decltype(&::lame_get_scale) lame_get_scale;
extern decltype(&::lame_set_scale_left) lame_set_scale_left;
extern decltype(&::lame_get_scale_left) lame_get_scale_left;
extern decltype(&::lame_set_scale_right) lame_set_scale_right;
extern decltype(&::lame_get_scale_right) lame_get_scale_right;
extern decltype(&::lame_set_out_samplerate) lame_set_out_samplerate;
extern decltype(&::lame_get_out_samplerate) lame_get_out_samplerate;
extern decltype(&::lame_set_analysis) lame_set_analysis;
extern decltype(&::lame_get_analysis) lame_get_analysis;
extern decltype(&::lame_set_bWriteVbrTag) lame_set_bWriteVbrTag;
extern decltype(&::lame_get_bWriteVbrTag) lame_get_bWriteVbrTag;
extern decltype(&::lame_set_decode_only) lame_set_decode_only;
extern decltype(&::lame_get_decode_only) lame_get_decode_only;
extern decltype(&::lame_set_quality) lame_set_quality;
extern decltype(&::lame_get_quality) lame_get_quality;
extern decltype(&::lame_set_mode) lame_set_mode;
extern decltype(&::lame_get_mode) lame_get_mode;
extern decltype(&::lame_set_force_ms) lame_set_force_ms;
extern decltype(&::lame_get_force_ms) lame_get_force_ms;
extern decltype(&::lame_set_free_format) lame_set_free_format;
extern decltype(&::lame_get_free_format) lame_get_free_format;
extern decltype(&::lame_set_brate) lame_set_brate;
extern decltype(&::lame_get_brate) lame_get_brate;
extern decltype(&::lame_set_compression_ratio) lame_set_compression_ratio;
extern decltype(&::lame_get_compression_ratio) lame_get_compression_ratio;
extern decltype(&::lame_set_preset) lame_set_preset;
extern decltype(&::lame_set_asm_optimizations) lame_set_asm_optimizations;
extern decltype(&::lame_set_copyright) lame_set_copyright;
extern decltype(&::lame_get_copyright) lame_get_copyright;
extern decltype(&::lame_set_original) lame_set_original;
extern decltype(&::lame_get_original) lame_get_original;
extern decltype(&::lame_set_error_protection) lame_set_error_protection;
extern decltype(&::lame_get_error_protection) lame_get_error_protection;
extern decltype(&::lame_set_extension) lame_set_extension;
extern decltype(&::lame_get_extension) lame_get_extension;
extern decltype(&::lame_set_strict_ISO) lame_set_strict_ISO;
extern decltype(&::lame_get_strict_ISO) lame_get_strict_ISO;
extern decltype(&::lame_set_VBR) lame_set_VBR;
extern decltype(&::lame_get_VBR) lame_get_VBR;
extern decltype(&::lame_set_VBR_q) lame_set_VBR_q;
extern decltype(&::lame_get_VBR_q) lame_get_VBR_q;
extern decltype(&::lame_set_VBR_mean_bitrate_kbps) lame_set_VBR_mean_bitrate_kbps;
extern decltype(&::lame_get_VBR_mean_bitrate_kbps) lame_get_VBR_mean_bitrate_kbps;
extern decltype(&::lame_set_VBR_min_bitrate_kbps) lame_set_VBR_min_bitrate_kbps;
extern decltype(&::lame_get_VBR_min_bitrate_kbps) lame_get_VBR_min_bitrate_kbps;
extern decltype(&::lame_set_VBR_max_bitrate_kbps) lame_set_VBR_max_bitrate_kbps;
extern decltype(&::lame_get_VBR_max_bitrate_kbps) lame_get_VBR_max_bitrate_kbps;
extern decltype(&::lame_set_VBR_hard_min) lame_set_VBR_hard_min;
extern decltype(&::lame_get_VBR_hard_min) lame_get_VBR_hard_min;
extern decltype(&::lame_set_lowpassfreq) lame_set_lowpassfreq;
extern decltype(&::lame_get_lowpassfreq) lame_get_lowpassfreq;
extern decltype(&::lame_set_lowpasswidth) lame_set_lowpasswidth;
extern decltype(&::lame_get_lowpasswidth) lame_get_lowpasswidth;
extern decltype(&::lame_set_highpassfreq) lame_set_highpassfreq;
extern decltype(&::lame_get_highpassfreq) lame_get_highpassfreq;
extern decltype(&::lame_set_highpasswidth) lame_set_highpasswidth;
extern decltype(&::lame_get_highpasswidth) lame_get_highpasswidth;
extern decltype(&::lame_get_version) lame_get_version;
extern decltype(&::lame_get_encoder_delay) lame_get_encoder_delay;
extern decltype(&::lame_get_encoder_padding) lame_get_encoder_padding;
extern decltype(&::lame_get_framesize) lame_get_framesize;
extern decltype(&::lame_get_mf_samples_to_encode) lame_get_mf_samples_to_encode;
extern decltype(&::lame_get_size_mp3buffer) lame_get_size_mp3buffer;
extern decltype(&::lame_get_frameNum) lame_get_frameNum;
extern decltype(&::lame_get_totalframes) lame_get_totalframes;
extern decltype(&::lame_init_params) lame_init_params;
extern decltype(&::get_lame_version) get_lame_version;
extern decltype(&::get_lame_short_version) get_lame_short_version;
extern decltype(&::get_lame_very_short_version) get_lame_very_short_version;
extern decltype(&::get_psy_version) get_psy_version;
extern decltype(&::get_lame_url) get_lame_url;
extern decltype(&::get_lame_version_numerical) get_lame_version_numerical;
extern decltype(&::lame_encode_buffer) lame_encode_buffer;
extern decltype(&::lame_encode_buffer_interleaved) lame_encode_buffer_interleaved;
extern decltype(&::lame_encode_buffer_float) lame_encode_buffer_float;
extern decltype(&::lame_encode_flush) lame_encode_flush;
extern decltype(&::lame_encode_flush_nogap) lame_encode_flush_nogap;
extern decltype(&::lame_init_bitstream) lame_init_bitstream;
extern decltype(&::lame_close) lame_close;
extern decltype(&::id3tag_genre_list) id3tag_genre_list;
extern decltype(&::id3tag_init) id3tag_init;
extern decltype(&::id3tag_add_v2) id3tag_add_v2;
extern decltype(&::id3tag_v1_only) id3tag_v1_only;
extern decltype(&::id3tag_v2_only) id3tag_v2_only;
extern decltype(&::id3tag_space_v1) id3tag_space_v1;
extern decltype(&::id3tag_pad_v2) id3tag_pad_v2;
extern decltype(&::id3tag_set_title) id3tag_set_title;
extern decltype(&::id3tag_set_artist) id3tag_set_artist;
extern decltype(&::id3tag_set_album) id3tag_set_album;
extern decltype(&::id3tag_set_year) id3tag_set_year;
extern decltype(&::id3tag_set_comment) id3tag_set_comment;
extern decltype(&::id3tag_set_track) id3tag_set_track;
extern decltype(&::id3tag_set_genre) id3tag_set_genre;
extern decltype(&::lame_get_lametag_frame) lame_get_lametag_frame;

// Names this header version keeps only for old code; the library still exports them.
extern int (*lame_set_ogg)(lame_global_flags*, int);
extern int (*lame_get_ogg)(const lame_global_flags*);
extern int (*lame_set_mode_automs)(lame_global_flags*, int);
extern int (*lame_get_mode_automs)(const lame_global_flags*);
extern int (*lame_set_padding_type)(lame_global_flags*, Padding_type);
extern Padding_type (*lame_get_padding_type)(const lame_global_flags*);
extern int (*lame_decode_init)();
extern int (*lame_decode)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]);
extern int (*lame_decode_headers)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                                  mp3data_struct* mp3data);
extern int (*lame_decode1)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]);
extern int (*lame_decode1_headers)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                                   mp3data_struct* mp3data);

// Loads and binds the library for one more user (each TMP3Out); when it is already loaded this
// only counts the user. A load that fails counts no user.
void LoadLameLibrary();
// Ends one user's claim; the last user's call clears LibraryLoaded and releases the library.
void UnloadLameLibrary();

} // namespace lame
