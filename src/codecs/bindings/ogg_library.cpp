#include "codecs/bindings/ogg_library.h"

#include "codecs/bindings/library_binder.h"

namespace ogg {

std::string LibraryFileName = "libogg.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::ogg_stream_init) ogg_stream_init = nullptr;
decltype(&::ogg_stream_clear) ogg_stream_clear = nullptr;
decltype(&::ogg_stream_reset) ogg_stream_reset = nullptr;
decltype(&::ogg_stream_destroy) ogg_stream_destroy = nullptr;
decltype(&::ogg_stream_eos) ogg_stream_eos = nullptr;
decltype(&::ogg_page_checksum_set) ogg_page_checksum_set = nullptr;
decltype(&::ogg_page_version) ogg_page_version = nullptr;
decltype(&::ogg_page_continued) ogg_page_continued = nullptr;
decltype(&::ogg_page_bos) ogg_page_bos = nullptr;
decltype(&::ogg_page_eos) ogg_page_eos = nullptr;
decltype(&::ogg_page_granulepos) ogg_page_granulepos = nullptr;
decltype(&::ogg_page_serialno) ogg_page_serialno = nullptr;
decltype(&::ogg_page_pageno) ogg_page_pageno = nullptr;
decltype(&::ogg_page_packets) ogg_page_packets = nullptr;
decltype(&::ogg_packet_clear) ogg_packet_clear = nullptr;
decltype(&::oggpack_writeinit) oggpack_writeinit = nullptr;
decltype(&::oggpack_reset) oggpack_reset = nullptr;
decltype(&::oggpack_writeclear) oggpack_writeclear = nullptr;
decltype(&::oggpack_readinit) oggpack_readinit = nullptr;
decltype(&::oggpack_write) oggpack_write = nullptr;
decltype(&::oggpack_look) oggpack_look = nullptr;
decltype(&::oggpack_look1) oggpack_look1 = nullptr;
decltype(&::oggpack_adv) oggpack_adv = nullptr;
decltype(&::oggpack_adv1) oggpack_adv1 = nullptr;
decltype(&::oggpack_read) oggpack_read = nullptr;
decltype(&::oggpack_read1) oggpack_read1 = nullptr;
decltype(&::oggpack_bytes) oggpack_bytes = nullptr;
decltype(&::oggpack_bits) oggpack_bits = nullptr;
decltype(&::oggpack_get_buffer) oggpack_get_buffer = nullptr;
decltype(&::ogg_stream_packetin) ogg_stream_packetin = nullptr;
decltype(&::ogg_stream_pageout) ogg_stream_pageout = nullptr;
decltype(&::ogg_stream_flush) ogg_stream_flush = nullptr;
decltype(&::ogg_sync_init) ogg_sync_init = nullptr;
decltype(&::ogg_sync_clear) ogg_sync_clear = nullptr;
decltype(&::ogg_sync_reset) ogg_sync_reset = nullptr;
decltype(&::ogg_sync_destroy) ogg_sync_destroy = nullptr;
decltype(&::ogg_sync_buffer) ogg_sync_buffer = nullptr;
decltype(&::ogg_sync_wrote) ogg_sync_wrote = nullptr;
decltype(&::ogg_sync_pageseek) ogg_sync_pageseek = nullptr;
decltype(&::ogg_sync_pageout) ogg_sync_pageout = nullptr;
decltype(&::ogg_stream_pagein) ogg_stream_pagein = nullptr;
decltype(&::ogg_stream_packetout) ogg_stream_packetout = nullptr;
decltype(&::ogg_stream_packetpeek) ogg_stream_packetpeek = nullptr;

long (*oggpack_look_huff)(oggpack_buffer* b, int bits) = nullptr;
void (*oggpack_adv_huff)(oggpack_buffer* b, int bits) = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(ogg_stream_init, "ogg_stream_init", true);
    Bind(ogg_stream_clear, "ogg_stream_clear", true);
    Bind(ogg_stream_reset, "ogg_stream_reset");
    Bind(ogg_stream_destroy, "ogg_stream_destroy");
    Bind(ogg_stream_eos, "ogg_stream_eos");
    Bind(ogg_page_checksum_set, "ogg_page_checksum_set");
    Bind(ogg_page_version, "ogg_page_version");
    Bind(ogg_page_continued, "ogg_page_continued");
    Bind(ogg_page_bos, "ogg_page_bos");
    Bind(ogg_page_eos, "ogg_page_eos", true);
    Bind(ogg_page_granulepos, "ogg_page_granulepos");
    Bind(ogg_page_serialno, "ogg_page_serialno");
    Bind(ogg_page_pageno, "ogg_page_pageno");
    Bind(ogg_page_packets, "ogg_page_packets");
    Bind(ogg_packet_clear, "ogg_packet_clear");
    Bind(oggpack_writeinit, "oggpack_writeinit");
    Bind(oggpack_reset, "oggpack_reset");
    Bind(oggpack_writeclear, "oggpack_writeclear");
    Bind(oggpack_readinit, "oggpack_readinit");
    Bind(oggpack_write, "oggpack_write");
    Bind(oggpack_look, "oggpack_look");
    Bind(oggpack_look_huff, "oggpack_look_huff");
    Bind(oggpack_look1, "oggpack_look1");
    Bind(oggpack_adv, "oggpack_adv");
    Bind(oggpack_adv_huff, "oggpack_adv_huff");
    Bind(oggpack_adv1, "oggpack_adv1");
    Bind(oggpack_read, "oggpack_read");
    Bind(oggpack_read1, "oggpack_read1");
    Bind(oggpack_bytes, "oggpack_bytes");
    Bind(oggpack_bits, "oggpack_bits");
    Bind(oggpack_get_buffer, "oggpack_get_buffer");
    Bind(ogg_stream_packetin, "ogg_stream_packetin", true);
    Bind(ogg_stream_pageout, "ogg_stream_pageout", true);
    Bind(ogg_stream_flush, "ogg_stream_flush", true);
    Bind(ogg_sync_init, "ogg_sync_init");
    Bind(ogg_sync_clear, "ogg_sync_clear");
    Bind(ogg_sync_reset, "ogg_sync_reset");
    Bind(ogg_sync_destroy, "ogg_sync_destroy");
    Bind(ogg_sync_buffer, "ogg_sync_buffer");
    Bind(ogg_sync_wrote, "ogg_sync_wrote");
    Bind(ogg_sync_pageseek, "ogg_sync_pageseek");
    Bind(ogg_sync_pageout, "ogg_sync_pageout");
    Bind(ogg_stream_pagein, "ogg_stream_pagein");
    Bind(ogg_stream_packetout, "ogg_stream_packetout");
    Bind(ogg_stream_packetpeek, "ogg_stream_packetpeek");
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace ogg
