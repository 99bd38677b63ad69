// Run-time binding of libvorbis (Vorbis analysis and comments): its functions bound by name, loaded at
// program start.
#pragma once

#include <vorbis/codec.h>

#include <string>

namespace Codec {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::vorbis_info_init) vorbis_info_init;
extern decltype(&::vorbis_info_clear) vorbis_info_clear;
extern decltype(&::vorbis_info_blocksize) vorbis_info_blocksize;
extern decltype(&::vorbis_comment_init) vorbis_comment_init;
extern decltype(&::vorbis_comment_add) vorbis_comment_add;
extern decltype(&::vorbis_comment_add_tag) vorbis_comment_add_tag;
extern decltype(&::vorbis_comment_query) vorbis_comment_query;
extern decltype(&::vorbis_comment_query_count) vorbis_comment_query_count;
extern decltype(&::vorbis_comment_clear) vorbis_comment_clear;
extern decltype(&::vorbis_block_init) vorbis_block_init;
extern decltype(&::vorbis_block_clear) vorbis_block_clear;
extern decltype(&::vorbis_dsp_clear) vorbis_dsp_clear;
extern decltype(&::vorbis_analysis_init) vorbis_analysis_init;
extern decltype(&::vorbis_commentheader_out) vorbis_commentheader_out;
extern decltype(&::vorbis_analysis_headerout) vorbis_analysis_headerout;
extern decltype(&::vorbis_analysis_buffer) vorbis_analysis_buffer;
extern decltype(&::vorbis_analysis_wrote) vorbis_analysis_wrote;
extern decltype(&::vorbis_analysis_blockout) vorbis_analysis_blockout;
extern decltype(&::vorbis_analysis) vorbis_analysis;
extern decltype(&::vorbis_bitrate_addblock) vorbis_bitrate_addblock;
extern decltype(&::vorbis_bitrate_flushpacket) vorbis_bitrate_flushpacket;
extern decltype(&::vorbis_synthesis_headerin) vorbis_synthesis_headerin;
extern decltype(&::vorbis_synthesis_init) vorbis_synthesis_init;
extern decltype(&::vorbis_synthesis) vorbis_synthesis;
extern decltype(&::vorbis_synthesis_blockin) vorbis_synthesis_blockin;
extern decltype(&::vorbis_synthesis_pcmout) vorbis_synthesis_pcmout;
extern decltype(&::vorbis_synthesis_read) vorbis_synthesis_read;
extern decltype(&::vorbis_packet_blocksize) vorbis_packet_blocksize;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace Codec
