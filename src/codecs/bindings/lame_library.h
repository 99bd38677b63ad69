// Run-time binding of the LAME MP3 encoder library: its functions bound by name, loaded while a TMP3Out
// lives.
#pragma once

#include "codecs/bindings/function_list.h"

#include <lame/lame.h>

#include <string>

// Names the library still exports for old code, which its header declares only when the deprecated
// parts are switched on: declared here for the list.
extern "C" {
// The declaration serves only as a type: decltype(&::lame_set_ogg) does not evaluate its operand,
// so no link-time reference to the function arises. The signature has to agree with the library's
// real one, because the binder casts the looked-up address to this type with reinterpret_cast, and
// neither compiler nor loader would notice a difference.
int lame_set_ogg(lame_global_flags*, int);
// The list turns this into a variable lame::lame_get_ogg beside the global function of the same
// name. The leading :: in the list makers keeps the two apart: in the definition, a plain
// &lame_get_ogg would find the variable already declared in the namespace and yield a pointer to a
// pointer.
int lame_get_ogg(const lame_global_flags*);
// Marked Bound in the list, so a library that lacks it still counts as loaded and merely leaves
// this pointer null. Code that starts calling it has to change the mark to Called, after which a
// library without it is refused as a whole, or else test the pointer before each call.
int lame_set_mode_automs(lame_global_flags*, int);
// Has to stand before the list is expanded in namespace lame below, since ::lame_get_mode_automs
// must already be known there. Removing the declaration means removing its X entry too, unless the
// header in use declares the name itself.
int lame_get_mode_automs(const lame_global_flags*);
// Padding_type and lame_global_flags come from lame/lame.h, so that include has to stay above this
// block. The enumeration is passed by value and is part of the pointer's type.
int lame_set_padding_type(lame_global_flags*, Padding_type);
// Returns the enumeration, not int, so its pointer type differs from that of the other getters
// here. Where lame.h declares these names as well, this becomes a redeclaration: an identical one
// is accepted, while another return type under the same C name would not compile.
Padding_type lame_get_padding_type(const lame_global_flags*);
// Takes no lame_global_flags, unlike the setters and getters above, so a caller has no handle with
// which to keep one decoding apart from another. In C++ the (void) means the same as empty
// parentheses.
int lame_decode_init(void);
// The array parameters are really pointers, so the bound type is int (*)(unsigned char*, int,
// short*, short*). Only the input has a length, len; nothing tells the function how much room
// pcm_l and pcm_r have, so providing enough is up to the caller.
int lame_decode(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]);
// The mp3data pointer is what sets this type apart from lame_decode's. C linkage allows no
// overloads, so each variant needs a name, and an X entry, of its own.
int lame_decode_headers(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                        mp3data_struct* mp3data);
// Has exactly the type of lame_decode, so the compiler could not tell if the two were bound
// crosswise. The list rules that out by making variable and symbol name from one token:
// X(lame_decode1, Bound) becomes Bind(lame_decode1, "lame_decode1", TNameUse::Bound).
int lame_decode1(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[]);
// Shares its type with lame_decode_headers, and again only the name separates them. The lookup
// uses the text of the X entry, so a misspelling made both here and in the list would compile and,
// being marked Bound, show up only as a pointer that stays null.
int lame_decode1_headers(unsigned char* mp3buf, int len, short pcm_l[], short pcm_r[],
                         mp3data_struct* mp3data);
}

// Every function bound, in binding order.
#define QPX_LAME_FUNCTIONS(X)                                                                                \
    X(lame_init, Called)                                                                                     \
    X(lame_set_num_samples, Called)                                                                          \
    X(lame_get_num_samples, Bound)                                                                           \
    X(lame_set_in_samplerate, Called)                                                                        \
    X(lame_get_in_samplerate, Bound)                                                                         \
    X(lame_set_num_channels, Called)                                                                         \
    X(lame_get_num_channels, Bound)                                                                          \
    X(lame_set_scale, Bound)                                                                                 \
    X(lame_get_scale, Bound)                                                                                 \
    X(lame_set_scale_left, Bound)                                                                            \
    X(lame_get_scale_left, Bound)                                                                            \
    X(lame_set_scale_right, Bound)                                                                           \
    X(lame_get_scale_right, Bound)                                                                           \
    X(lame_set_out_samplerate, Called)                                                                       \
    X(lame_get_out_samplerate, Bound)                                                                        \
    X(lame_set_analysis, Bound)                                                                              \
    X(lame_get_analysis, Bound)                                                                              \
    X(lame_set_bWriteVbrTag, Called)                                                                         \
    X(lame_get_bWriteVbrTag, Bound)                                                                          \
    X(lame_set_decode_only, Bound)                                                                           \
    X(lame_get_decode_only, Bound)                                                                           \
    X(lame_set_ogg, Bound)                                                                                   \
    X(lame_get_ogg, Bound)                                                                                   \
    X(lame_set_quality, Called)                                                                              \
    X(lame_get_quality, Bound)                                                                               \
    X(lame_set_mode, Called)                                                                                 \
    X(lame_get_mode, Bound)                                                                                  \
    X(lame_set_mode_automs, Bound)                                                                           \
    X(lame_get_mode_automs, Bound)                                                                           \
    X(lame_set_force_ms, Bound)                                                                              \
    X(lame_get_force_ms, Bound)                                                                              \
    X(lame_set_free_format, Bound)                                                                           \
    X(lame_get_free_format, Bound)                                                                           \
    X(lame_set_brate, Called)                                                                                \
    X(lame_get_brate, Bound)                                                                                 \
    X(lame_set_compression_ratio, Bound)                                                                     \
    X(lame_get_compression_ratio, Bound)                                                                     \
    X(lame_set_preset, Bound)                                                                                \
    X(lame_set_asm_optimizations, Bound)                                                                     \
    X(lame_set_copyright, Called)                                                                            \
    X(lame_get_copyright, Bound)                                                                             \
    X(lame_set_original, Called)                                                                             \
    X(lame_get_original, Bound)                                                                              \
    X(lame_set_error_protection, Called)                                                                     \
    X(lame_get_error_protection, Bound)                                                                      \
    X(lame_set_padding_type, Bound)                                                                          \
    X(lame_get_padding_type, Bound)                                                                          \
    X(lame_set_extension, Bound)                                                                             \
    X(lame_get_extension, Bound)                                                                             \
    X(lame_set_strict_ISO, Bound)                                                                            \
    X(lame_get_strict_ISO, Bound)                                                                            \
    X(lame_set_VBR, Called)                                                                                  \
    X(lame_get_VBR, Bound)                                                                                   \
    X(lame_set_VBR_q, Called)                                                                                \
    X(lame_get_VBR_q, Bound)                                                                                 \
    X(lame_set_VBR_mean_bitrate_kbps, Bound)                                                                 \
    X(lame_get_VBR_mean_bitrate_kbps, Bound)                                                                 \
    X(lame_set_VBR_min_bitrate_kbps, Called)                                                                 \
    X(lame_get_VBR_min_bitrate_kbps, Bound)                                                                  \
    X(lame_set_VBR_max_bitrate_kbps, Called)                                                                 \
    X(lame_get_VBR_max_bitrate_kbps, Bound)                                                                  \
    X(lame_set_VBR_hard_min, Bound)                                                                          \
    X(lame_get_VBR_hard_min, Bound)                                                                          \
    X(lame_set_lowpassfreq, Bound)                                                                           \
    X(lame_get_lowpassfreq, Bound)                                                                           \
    X(lame_set_lowpasswidth, Bound)                                                                          \
    X(lame_get_lowpasswidth, Bound)                                                                          \
    X(lame_set_highpassfreq, Bound)                                                                          \
    X(lame_get_highpassfreq, Bound)                                                                          \
    X(lame_set_highpasswidth, Bound)                                                                         \
    X(lame_get_highpasswidth, Bound)                                                                         \
    X(lame_get_version, Bound)                                                                               \
    X(lame_get_encoder_delay, Bound)                                                                         \
    X(lame_get_encoder_padding, Bound)                                                                       \
    X(lame_get_framesize, Bound)                                                                             \
    X(lame_get_mf_samples_to_encode, Bound)                                                                  \
    X(lame_get_size_mp3buffer, Bound)                                                                        \
    X(lame_get_frameNum, Bound)                                                                              \
    X(lame_get_totalframes, Bound)                                                                           \
    X(lame_init_params, Called)                                                                              \
    X(get_lame_version, Bound)                                                                               \
    X(get_lame_short_version, Bound)                                                                         \
    X(get_lame_very_short_version, Bound)                                                                    \
    X(get_psy_version, Bound)                                                                                \
    X(get_lame_url, Bound)                                                                                   \
    X(get_lame_version_numerical, Bound)                                                                     \
    X(lame_encode_buffer, Called)                                                                            \
    X(lame_encode_buffer_interleaved, Called)                                                                \
    X(lame_encode_buffer_float, Bound)                                                                       \
    X(lame_encode_flush, Called)                                                                             \
    X(lame_encode_flush_nogap, Bound)                                                                        \
    X(lame_init_bitstream, Bound)                                                                            \
    X(lame_close, Called)                                                                                    \
    X(lame_decode_init, Bound)                                                                               \
    X(lame_decode, Bound)                                                                                    \
    X(lame_decode_headers, Bound)                                                                            \
    X(lame_decode1, Bound)                                                                                   \
    X(lame_decode1_headers, Bound)                                                                           \
    X(id3tag_genre_list, Bound)                                                                              \
    X(id3tag_init, Called)                                                                                   \
    X(id3tag_add_v2, Bound)                                                                                  \
    X(id3tag_v1_only, Called)                                                                                \
    X(id3tag_v2_only, Bound)                                                                                 \
    X(id3tag_space_v1, Bound)                                                                                \
    X(id3tag_pad_v2, Bound)                                                                                  \
    X(id3tag_set_title, Called)                                                                              \
    X(id3tag_set_artist, Called)                                                                             \
    X(id3tag_set_album, Called)                                                                              \
    X(id3tag_set_year, Called)                                                                               \
    X(id3tag_set_comment, Called)                                                                            \
    X(id3tag_set_track, Called)                                                                              \
    X(id3tag_set_genre, Called)                                                                              \
    X(lame_get_lametag_frame, Called)

namespace lame {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
QPX_LAME_FUNCTIONS(QPX_DECLARE_FUNCTION)

// Names this header version keeps only for old code; the library still exports them.

// Loads and binds the library for one more user (each TMP3Out); when it is already loaded this
// only counts the user. A load that fails counts no user.
void LoadLameLibrary();
// Ends one user's claim; the last user's call clears LibraryLoaded and releases the library.
void UnloadLameLibrary();

} // namespace lame
