#include "codecs/bindings/codec_library.h"

#include "codecs/bindings/library_binder.h"

namespace Codec {

std::string LibraryFileName = "libvorbis.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::vorbis_info_init) vorbis_info_init = nullptr;
decltype(&::vorbis_info_clear) vorbis_info_clear = nullptr;
decltype(&::vorbis_info_blocksize) vorbis_info_blocksize = nullptr;
decltype(&::vorbis_comment_init) vorbis_comment_init = nullptr;
decltype(&::vorbis_comment_add) vorbis_comment_add = nullptr;
decltype(&::vorbis_comment_add_tag) vorbis_comment_add_tag = nullptr;
decltype(&::vorbis_comment_query) vorbis_comment_query = nullptr;
decltype(&::vorbis_comment_query_count) vorbis_comment_query_count = nullptr;
decltype(&::vorbis_comment_clear) vorbis_comment_clear = nullptr;
decltype(&::vorbis_block_init) vorbis_block_init = nullptr;
decltype(&::vorbis_block_clear) vorbis_block_clear = nullptr;
decltype(&::vorbis_dsp_clear) vorbis_dsp_clear = nullptr;
decltype(&::vorbis_analysis_init) vorbis_analysis_init = nullptr;
decltype(&::vorbis_commentheader_out) vorbis_commentheader_out = nullptr;
decltype(&::vorbis_analysis_headerout) vorbis_analysis_headerout = nullptr;
decltype(&::vorbis_analysis_buffer) vorbis_analysis_buffer = nullptr;
decltype(&::vorbis_analysis_wrote) vorbis_analysis_wrote = nullptr;
decltype(&::vorbis_analysis_blockout) vorbis_analysis_blockout = nullptr;
decltype(&::vorbis_analysis) vorbis_analysis = nullptr;
decltype(&::vorbis_bitrate_addblock) vorbis_bitrate_addblock = nullptr;
decltype(&::vorbis_bitrate_flushpacket) vorbis_bitrate_flushpacket = nullptr;
decltype(&::vorbis_synthesis_headerin) vorbis_synthesis_headerin = nullptr;
decltype(&::vorbis_synthesis_init) vorbis_synthesis_init = nullptr;
decltype(&::vorbis_synthesis) vorbis_synthesis = nullptr;
decltype(&::vorbis_synthesis_blockin) vorbis_synthesis_blockin = nullptr;
decltype(&::vorbis_synthesis_pcmout) vorbis_synthesis_pcmout = nullptr;
decltype(&::vorbis_synthesis_read) vorbis_synthesis_read = nullptr;
decltype(&::vorbis_packet_blocksize) vorbis_packet_blocksize = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(vorbis_info_init, "vorbis_info_init", true);
    Bind(vorbis_info_clear, "vorbis_info_clear", true);
    Bind(vorbis_info_blocksize, "vorbis_info_blocksize");
    Bind(vorbis_comment_init, "vorbis_comment_init", true);
    Bind(vorbis_comment_add, "vorbis_comment_add", true);
    Bind(vorbis_comment_add_tag, "vorbis_comment_add_tag", true);
    Bind(vorbis_comment_query, "vorbis_comment_query");
    Bind(vorbis_comment_query_count, "vorbis_comment_query_count");
    Bind(vorbis_comment_clear, "vorbis_comment_clear", true);
    Bind(vorbis_block_init, "vorbis_block_init", true);
    Bind(vorbis_block_clear, "vorbis_block_clear", true);
    Bind(vorbis_dsp_clear, "vorbis_dsp_clear", true);
    Bind(vorbis_analysis_init, "vorbis_analysis_init", true);
    Bind(vorbis_commentheader_out, "vorbis_commentheader_out");
    Bind(vorbis_analysis_headerout, "vorbis_analysis_headerout", true);
    Bind(vorbis_analysis_buffer, "vorbis_analysis_buffer", true);
    Bind(vorbis_analysis_wrote, "vorbis_analysis_wrote", true);
    Bind(vorbis_analysis_blockout, "vorbis_analysis_blockout", true);
    Bind(vorbis_analysis, "vorbis_analysis", true);
    Bind(vorbis_bitrate_addblock, "vorbis_bitrate_addblock", true);
    Bind(vorbis_bitrate_flushpacket, "vorbis_bitrate_flushpacket", true);
    Bind(vorbis_synthesis_headerin, "vorbis_synthesis_headerin");
    Bind(vorbis_synthesis_init, "vorbis_synthesis_init");
    Bind(vorbis_synthesis, "vorbis_synthesis");
    Bind(vorbis_synthesis_blockin, "vorbis_synthesis_blockin");
    Bind(vorbis_synthesis_pcmout, "vorbis_synthesis_pcmout");
    Bind(vorbis_synthesis_read, "vorbis_synthesis_read");
    Bind(vorbis_packet_blocksize, "vorbis_packet_blocksize");
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace Codec
