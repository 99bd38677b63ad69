#include "codecs/bindings/lame_library.h"

#include "codecs/bindings/library_binder.h"

namespace lame {

std::string LibraryFileName = "libmp3lame.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::lame_init) lame_init = nullptr;
decltype(&::lame_set_num_samples) lame_set_num_samples = nullptr;
decltype(&::lame_get_num_samples) lame_get_num_samples = nullptr;
decltype(&::lame_set_in_samplerate) lame_set_in_samplerate = nullptr;
decltype(&::lame_get_in_samplerate) lame_get_in_samplerate = nullptr;
decltype(&::lame_set_num_channels) lame_set_num_channels = nullptr;
decltype(&::lame_get_num_channels) lame_get_num_channels = nullptr;
decltype(&::lame_set_scale) lame_set_scale = nullptr;
decltype(&::lame_get_scale) lame_get_scale = nullptr;
decltype(&::lame_set_scale_left) lame_set_scale_left = nullptr;
decltype(&::lame_get_scale_left) lame_get_scale_left = nullptr;
decltype(&::lame_set_scale_right) lame_set_scale_right = nullptr;
decltype(&::lame_get_scale_right) lame_get_scale_right = nullptr;
decltype(&::lame_set_out_samplerate) lame_set_out_samplerate = nullptr;
decltype(&::lame_get_out_samplerate) lame_get_out_samplerate = nullptr;
decltype(&::lame_set_analysis) lame_set_analysis = nullptr;
decltype(&::lame_get_analysis) lame_get_analysis = nullptr;
decltype(&::lame_set_bWriteVbrTag) lame_set_bWriteVbrTag = nullptr;
decltype(&::lame_get_bWriteVbrTag) lame_get_bWriteVbrTag = nullptr;
decltype(&::lame_set_decode_only) lame_set_decode_only = nullptr;
decltype(&::lame_get_decode_only) lame_get_decode_only = nullptr;
decltype(&::lame_set_quality) lame_set_quality = nullptr;
decltype(&::lame_get_quality) lame_get_quality = nullptr;
decltype(&::lame_set_mode) lame_set_mode = nullptr;
decltype(&::lame_get_mode) lame_get_mode = nullptr;
decltype(&::lame_set_force_ms) lame_set_force_ms = nullptr;
decltype(&::lame_get_force_ms) lame_get_force_ms = nullptr;
decltype(&::lame_set_free_format) lame_set_free_format = nullptr;
decltype(&::lame_get_free_format) lame_get_free_format = nullptr;
decltype(&::lame_set_brate) lame_set_brate = nullptr;
decltype(&::lame_get_brate) lame_get_brate = nullptr;
decltype(&::lame_set_compression_ratio) lame_set_compression_ratio = nullptr;
decltype(&::lame_get_compression_ratio) lame_get_compression_ratio = nullptr;
decltype(&::lame_set_preset) lame_set_preset = nullptr;
decltype(&::lame_set_asm_optimizations) lame_set_asm_optimizations = nullptr;
decltype(&::lame_set_copyright) lame_set_copyright = nullptr;
decltype(&::lame_get_copyright) lame_get_copyright = nullptr;
decltype(&::lame_set_original) lame_set_original = nullptr;
decltype(&::lame_get_original) lame_get_original = nullptr;
decltype(&::lame_set_error_protection) lame_set_error_protection = nullptr;
decltype(&::lame_get_error_protection) lame_get_error_protection = nullptr;
decltype(&::lame_set_extension) lame_set_extension = nullptr;
decltype(&::lame_get_extension) lame_get_extension = nullptr;
decltype(&::lame_set_strict_ISO) lame_set_strict_ISO = nullptr;
decltype(&::lame_get_strict_ISO) lame_get_strict_ISO = nullptr;
decltype(&::lame_set_VBR) lame_set_VBR = nullptr;
decltype(&::lame_get_VBR) lame_get_VBR = nullptr;
decltype(&::lame_set_VBR_q) lame_set_VBR_q = nullptr;
decltype(&::lame_get_VBR_q) lame_get_VBR_q = nullptr;
decltype(&::lame_set_VBR_mean_bitrate_kbps) lame_set_VBR_mean_bitrate_kbps = nullptr;
decltype(&::lame_get_VBR_mean_bitrate_kbps) lame_get_VBR_mean_bitrate_kbps = nullptr;
decltype(&::lame_set_VBR_min_bitrate_kbps) lame_set_VBR_min_bitrate_kbps = nullptr;
decltype(&::lame_get_VBR_min_bitrate_kbps) lame_get_VBR_min_bitrate_kbps = nullptr;
decltype(&::lame_set_VBR_max_bitrate_kbps) lame_set_VBR_max_bitrate_kbps = nullptr;
decltype(&::lame_get_VBR_max_bitrate_kbps) lame_get_VBR_max_bitrate_kbps = nullptr;
decltype(&::lame_set_VBR_hard_min) lame_set_VBR_hard_min = nullptr;
decltype(&::lame_get_VBR_hard_min) lame_get_VBR_hard_min = nullptr;
decltype(&::lame_set_lowpassfreq) lame_set_lowpassfreq = nullptr;
decltype(&::lame_get_lowpassfreq) lame_get_lowpassfreq = nullptr;
decltype(&::lame_set_lowpasswidth) lame_set_lowpasswidth = nullptr;
decltype(&::lame_get_lowpasswidth) lame_get_lowpasswidth = nullptr;
decltype(&::lame_set_highpassfreq) lame_set_highpassfreq = nullptr;
decltype(&::lame_get_highpassfreq) lame_get_highpassfreq = nullptr;
decltype(&::lame_set_highpasswidth) lame_set_highpasswidth = nullptr;
decltype(&::lame_get_highpasswidth) lame_get_highpasswidth = nullptr;
decltype(&::lame_get_version) lame_get_version = nullptr;
decltype(&::lame_get_encoder_delay) lame_get_encoder_delay = nullptr;
decltype(&::lame_get_encoder_padding) lame_get_encoder_padding = nullptr;
decltype(&::lame_get_framesize) lame_get_framesize = nullptr;
decltype(&::lame_get_mf_samples_to_encode) lame_get_mf_samples_to_encode = nullptr;
decltype(&::lame_get_size_mp3buffer) lame_get_size_mp3buffer = nullptr;
decltype(&::lame_get_frameNum) lame_get_frameNum = nullptr;
decltype(&::lame_get_totalframes) lame_get_totalframes = nullptr;
decltype(&::lame_init_params) lame_init_params = nullptr;
decltype(&::get_lame_version) get_lame_version = nullptr;
decltype(&::get_lame_short_version) get_lame_short_version = nullptr;
decltype(&::get_lame_very_short_version) get_lame_very_short_version = nullptr;
decltype(&::get_psy_version) get_psy_version = nullptr;
decltype(&::get_lame_url) get_lame_url = nullptr;
decltype(&::get_lame_version_numerical) get_lame_version_numerical = nullptr;
decltype(&::lame_encode_buffer) lame_encode_buffer = nullptr;
decltype(&::lame_encode_buffer_interleaved) lame_encode_buffer_interleaved = nullptr;
decltype(&::lame_encode_buffer_float) lame_encode_buffer_float = nullptr;
decltype(&::lame_encode_flush) lame_encode_flush = nullptr;
decltype(&::lame_encode_flush_nogap) lame_encode_flush_nogap = nullptr;
decltype(&::lame_init_bitstream) lame_init_bitstream = nullptr;
decltype(&::lame_close) lame_close = nullptr;
decltype(&::id3tag_genre_list) id3tag_genre_list = nullptr;
decltype(&::id3tag_init) id3tag_init = nullptr;
decltype(&::id3tag_add_v2) id3tag_add_v2 = nullptr;
decltype(&::id3tag_v1_only) id3tag_v1_only = nullptr;
decltype(&::id3tag_v2_only) id3tag_v2_only = nullptr;
decltype(&::id3tag_space_v1) id3tag_space_v1 = nullptr;
decltype(&::id3tag_pad_v2) id3tag_pad_v2 = nullptr;
decltype(&::id3tag_set_title) id3tag_set_title = nullptr;
decltype(&::id3tag_set_artist) id3tag_set_artist = nullptr;
decltype(&::id3tag_set_album) id3tag_set_album = nullptr;
decltype(&::id3tag_set_year) id3tag_set_year = nullptr;
decltype(&::id3tag_set_comment) id3tag_set_comment = nullptr;
decltype(&::id3tag_set_track) id3tag_set_track = nullptr;
decltype(&::id3tag_set_genre) id3tag_set_genre = nullptr;
decltype(&::lame_get_lametag_frame) lame_get_lametag_frame = nullptr;

int (*lame_set_ogg)(lame_global_flags*, int) = nullptr;
int (*lame_get_ogg)(const lame_global_flags*) = nullptr;
int (*lame_set_mode_automs)(lame_global_flags*, int) = nullptr;
int (*lame_get_mode_automs)(const lame_global_flags*) = nullptr;
int (*lame_set_padding_type)(lame_global_flags*, Padding_type) = nullptr;
Padding_type (*lame_get_padding_type)(const lame_global_flags*) = nullptr;
int (*lame_decode_init)() = nullptr;
int (*lame_decode)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]) = nullptr;
int (*lame_decode_headers)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                           mp3data_struct* mp3data) = nullptr;
int (*lame_decode1)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]) = nullptr;
int (*lame_decode1_headers)(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                            mp3data_struct* mp3data) = nullptr;

namespace {

int Users = 0;

void BindNames(TLibraryBinder& Bind) {
    Bind(lame_init, "lame_init", true);
    Bind(lame_set_num_samples, "lame_set_num_samples", true);
    Bind(lame_get_num_samples, "lame_get_num_samples");
    Bind(lame_set_in_samplerate, "lame_set_in_samplerate", true);
    Bind(lame_get_in_samplerate, "lame_get_in_samplerate");
    Bind(lame_set_num_channels, "lame_set_num_channels", true);
    Bind(lame_get_num_channels, "lame_get_num_channels");
    Bind(lame_set_scale, "lame_set_scale");
    Bind(lame_get_scale, "lame_get_scale");
    Bind(lame_set_scale_left, "lame_set_scale_left");
    Bind(lame_get_scale_left, "lame_get_scale_left");
    Bind(lame_set_scale_right, "lame_set_scale_right");
    Bind(lame_get_scale_right, "lame_get_scale_right");
    Bind(lame_set_out_samplerate, "lame_set_out_samplerate", true);
    Bind(lame_get_out_samplerate, "lame_get_out_samplerate");
    Bind(lame_set_analysis, "lame_set_analysis");
    Bind(lame_get_analysis, "lame_get_analysis");
    Bind(lame_set_bWriteVbrTag, "lame_set_bWriteVbrTag", true);
    Bind(lame_get_bWriteVbrTag, "lame_get_bWriteVbrTag");
    Bind(lame_set_decode_only, "lame_set_decode_only");
    Bind(lame_get_decode_only, "lame_get_decode_only");
    Bind(lame_set_ogg, "lame_set_ogg");
    Bind(lame_get_ogg, "lame_get_ogg");
    Bind(lame_set_quality, "lame_set_quality", true);
    Bind(lame_get_quality, "lame_get_quality");
    Bind(lame_set_mode, "lame_set_mode", true);
    Bind(lame_get_mode, "lame_get_mode");
    Bind(lame_set_mode_automs, "lame_set_mode_automs");
    Bind(lame_get_mode_automs, "lame_get_mode_automs");
    Bind(lame_set_force_ms, "lame_set_force_ms");
    Bind(lame_get_force_ms, "lame_get_force_ms");
    Bind(lame_set_free_format, "lame_set_free_format");
    Bind(lame_get_free_format, "lame_get_free_format");
    Bind(lame_set_brate, "lame_set_brate", true);
    Bind(lame_get_brate, "lame_get_brate");
    Bind(lame_set_compression_ratio, "lame_set_compression_ratio");
    Bind(lame_get_compression_ratio, "lame_get_compression_ratio");
    Bind(lame_set_preset, "lame_set_preset");
    Bind(lame_set_asm_optimizations, "lame_set_asm_optimizations");
    Bind(lame_set_copyright, "lame_set_copyright", true);
    Bind(lame_get_copyright, "lame_get_copyright");
    Bind(lame_set_original, "lame_set_original", true);
    Bind(lame_get_original, "lame_get_original");
    Bind(lame_set_error_protection, "lame_set_error_protection", true);
    Bind(lame_get_error_protection, "lame_get_error_protection");
    Bind(lame_set_padding_type, "lame_set_padding_type");
    Bind(lame_get_padding_type, "lame_get_padding_type");
    Bind(lame_set_extension, "lame_set_extension");
    Bind(lame_get_extension, "lame_get_extension");
    Bind(lame_set_strict_ISO, "lame_set_strict_ISO");
    Bind(lame_get_strict_ISO, "lame_get_strict_ISO");
    Bind(lame_set_VBR, "lame_set_VBR", true);
    Bind(lame_get_VBR, "lame_get_VBR");
    Bind(lame_set_VBR_q, "lame_set_VBR_q", true);
    Bind(lame_get_VBR_q, "lame_get_VBR_q");
    Bind(lame_set_VBR_mean_bitrate_kbps, "lame_set_VBR_mean_bitrate_kbps");
    Bind(lame_get_VBR_mean_bitrate_kbps, "lame_get_VBR_mean_bitrate_kbps");
    Bind(lame_set_VBR_min_bitrate_kbps, "lame_set_VBR_min_bitrate_kbps", true);
    Bind(lame_get_VBR_min_bitrate_kbps, "lame_get_VBR_min_bitrate_kbps");
    Bind(lame_set_VBR_max_bitrate_kbps, "lame_set_VBR_max_bitrate_kbps", true);
    Bind(lame_get_VBR_max_bitrate_kbps, "lame_get_VBR_max_bitrate_kbps");
    Bind(lame_set_VBR_hard_min, "lame_set_VBR_hard_min");
    Bind(lame_get_VBR_hard_min, "lame_get_VBR_hard_min");
    Bind(lame_set_lowpassfreq, "lame_set_lowpassfreq");
    Bind(lame_get_lowpassfreq, "lame_get_lowpassfreq");
    Bind(lame_set_lowpasswidth, "lame_set_lowpasswidth");
    Bind(lame_get_lowpasswidth, "lame_get_lowpasswidth");
    Bind(lame_set_highpassfreq, "lame_set_highpassfreq");
    Bind(lame_get_highpassfreq, "lame_get_highpassfreq");
    Bind(lame_set_highpasswidth, "lame_set_highpasswidth");
    Bind(lame_get_highpasswidth, "lame_get_highpasswidth");
    Bind(lame_get_version, "lame_get_version");
    Bind(lame_get_encoder_delay, "lame_get_encoder_delay");
    Bind(lame_get_encoder_padding, "lame_get_encoder_padding");
    Bind(lame_get_framesize, "lame_get_framesize");
    Bind(lame_get_mf_samples_to_encode, "lame_get_mf_samples_to_encode");
    Bind(lame_get_size_mp3buffer, "lame_get_size_mp3buffer");
    Bind(lame_get_frameNum, "lame_get_frameNum");
    Bind(lame_get_totalframes, "lame_get_totalframes");
    Bind(lame_init_params, "lame_init_params", true);
    Bind(get_lame_version, "get_lame_version");
    Bind(get_lame_short_version, "get_lame_short_version");
    Bind(get_lame_very_short_version, "get_lame_very_short_version");
    Bind(get_psy_version, "get_psy_version");
    Bind(get_lame_url, "get_lame_url");
    Bind(get_lame_version_numerical, "get_lame_version_numerical");
    Bind(lame_encode_buffer, "lame_encode_buffer", true);
    Bind(lame_encode_buffer_interleaved, "lame_encode_buffer_interleaved", true);
    Bind(lame_encode_buffer_float, "lame_encode_buffer_float");
    Bind(lame_encode_flush, "lame_encode_flush", true);
    Bind(lame_encode_flush_nogap, "lame_encode_flush_nogap");
    Bind(lame_init_bitstream, "lame_init_bitstream");
    Bind(lame_close, "lame_close", true);
    Bind(lame_decode_init, "lame_decode_init");
    Bind(lame_decode, "lame_decode");
    Bind(lame_decode_headers, "lame_decode_headers");
    Bind(lame_decode1, "lame_decode1");
    Bind(lame_decode1_headers, "lame_decode1_headers");
    Bind(id3tag_genre_list, "id3tag_genre_list");
    Bind(id3tag_init, "id3tag_init", true);
    Bind(id3tag_add_v2, "id3tag_add_v2");
    Bind(id3tag_v1_only, "id3tag_v1_only", true);
    Bind(id3tag_v2_only, "id3tag_v2_only");
    Bind(id3tag_space_v1, "id3tag_space_v1");
    Bind(id3tag_pad_v2, "id3tag_pad_v2");
    Bind(id3tag_set_title, "id3tag_set_title", true);
    Bind(id3tag_set_artist, "id3tag_set_artist", true);
    Bind(id3tag_set_album, "id3tag_set_album", true);
    Bind(id3tag_set_year, "id3tag_set_year", true);
    Bind(id3tag_set_comment, "id3tag_set_comment", true);
    Bind(id3tag_set_track, "id3tag_set_track", true);
    Bind(id3tag_set_genre, "id3tag_set_genre", true);
    Bind(lame_get_lametag_frame, "lame_get_lametag_frame", true);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLameLibrary() {
    if (!LibraryLoaded)
        Module.Load();
    if (LibraryLoaded)
        ++Users;
}

void UnloadLameLibrary() {
    if (Users == 0 || --Users > 0)
        return;
    LibraryLoaded = false;
    Module.Unload();
}

} // namespace lame
