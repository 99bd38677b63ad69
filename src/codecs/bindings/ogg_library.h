// Run-time binding of libogg (Ogg page framing): its functions bound by name, loaded at program start.
#pragma once

#include <ogg/ogg.h>

#include <string>

namespace ogg {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::ogg_stream_init) ogg_stream_init;
extern decltype(&::ogg_stream_clear) ogg_stream_clear;
extern decltype(&::ogg_stream_reset) ogg_stream_reset;
extern decltype(&::ogg_stream_destroy) ogg_stream_destroy;
extern decltype(&::ogg_stream_eos) ogg_stream_eos;
extern decltype(&::ogg_page_checksum_set) ogg_page_checksum_set;
extern decltype(&::ogg_page_version) ogg_page_version;
extern decltype(&::ogg_page_continued) ogg_page_continued;
extern decltype(&::ogg_page_bos) ogg_page_bos;
extern decltype(&::ogg_page_eos) ogg_page_eos;
extern decltype(&::ogg_page_granulepos) ogg_page_granulepos;
extern decltype(&::ogg_page_serialno) ogg_page_serialno;
extern decltype(&::ogg_page_pageno) ogg_page_pageno;
extern decltype(&::ogg_page_packets) ogg_page_packets;
extern decltype(&::ogg_packet_clear) ogg_packet_clear;
extern decltype(&::oggpack_writeinit) oggpack_writeinit;
extern decltype(&::oggpack_reset) oggpack_reset;
extern decltype(&::oggpack_writeclear) oggpack_writeclear;
extern decltype(&::oggpack_readinit) oggpack_readinit;
extern decltype(&::oggpack_write) oggpack_write;
extern decltype(&::oggpack_look) oggpack_look;
extern decltype(&::oggpack_look1) oggpack_look1;
extern decltype(&::oggpack_adv) oggpack_adv;
extern decltype(&::oggpack_adv1) oggpack_adv1;
extern decltype(&::oggpack_read) oggpack_read;
extern decltype(&::oggpack_read1) oggpack_read1;
extern decltype(&::oggpack_bytes) oggpack_bytes;
extern decltype(&::oggpack_bits) oggpack_bits;
extern decltype(&::oggpack_get_buffer) oggpack_get_buffer;
extern decltype(&::ogg_stream_packetin) ogg_stream_packetin;
extern decltype(&::ogg_stream_pageout) ogg_stream_pageout;
extern decltype(&::ogg_stream_flush) ogg_stream_flush;
extern decltype(&::ogg_sync_init) ogg_sync_init;
extern decltype(&::ogg_sync_clear) ogg_sync_clear;
extern decltype(&::ogg_sync_reset) ogg_sync_reset;
extern decltype(&::ogg_sync_destroy) ogg_sync_destroy;
extern decltype(&::ogg_sync_buffer) ogg_sync_buffer;
extern decltype(&::ogg_sync_wrote) ogg_sync_wrote;
extern decltype(&::ogg_sync_pageseek) ogg_sync_pageseek;
extern decltype(&::ogg_sync_pageout) ogg_sync_pageout;
extern decltype(&::ogg_stream_pagein) ogg_stream_pagein;
extern decltype(&::ogg_stream_packetout) ogg_stream_packetout;
extern decltype(&::ogg_stream_packetpeek) ogg_stream_packetpeek;

// Names of older libogg versions; current libraries lack them, so these stay null.
extern long (*oggpack_look_huff)(oggpack_buffer* b, int bits);
extern void (*oggpack_adv_huff)(oggpack_buffer* b, int bits);

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace ogg
