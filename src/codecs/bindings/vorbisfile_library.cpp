#include "codecs/bindings/vorbisfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisFile {

std::string LibraryFileName = "libvorbisfile.so.3";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::ov_clear) ov_clear = nullptr;
decltype(&::ov_open_callbacks) ov_open_callbacks = nullptr;
decltype(&::ov_test_callbacks) ov_test_callbacks = nullptr;
decltype(&::ov_test_open) ov_test_open = nullptr;
decltype(&::ov_bitrate) ov_bitrate = nullptr;
decltype(&::ov_bitrate_instant) ov_bitrate_instant = nullptr;
decltype(&::ov_streams) ov_streams = nullptr;
decltype(&::ov_seekable) ov_seekable = nullptr;
decltype(&::ov_serialnumber) ov_serialnumber = nullptr;
decltype(&::ov_raw_total) ov_raw_total = nullptr;
decltype(&::ov_pcm_total) ov_pcm_total = nullptr;
decltype(&::ov_time_total) ov_time_total = nullptr;
decltype(&::ov_raw_seek) ov_raw_seek = nullptr;
decltype(&::ov_pcm_seek) ov_pcm_seek = nullptr;
decltype(&::ov_pcm_seek_page) ov_pcm_seek_page = nullptr;
decltype(&::ov_time_seek) ov_time_seek = nullptr;
decltype(&::ov_time_seek_page) ov_time_seek_page = nullptr;
decltype(&::ov_raw_tell) ov_raw_tell = nullptr;
decltype(&::ov_pcm_tell) ov_pcm_tell = nullptr;
decltype(&::ov_time_tell) ov_time_tell = nullptr;
decltype(&::ov_info) ov_info = nullptr;
decltype(&::ov_comment) ov_comment = nullptr;
decltype(&::ov_read_float) ov_read_float = nullptr;
decltype(&::ov_read) ov_read = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(ov_clear, "ov_clear", true);
    Bind(ov_open_callbacks, "ov_open_callbacks", true);
    Bind(ov_test_callbacks, "ov_test_callbacks");
    Bind(ov_test_open, "ov_test_open");
    Bind(ov_bitrate, "ov_bitrate");
    Bind(ov_bitrate_instant, "ov_bitrate_instant");
    Bind(ov_streams, "ov_streams");
    Bind(ov_seekable, "ov_seekable");
    Bind(ov_serialnumber, "ov_serialnumber");
    Bind(ov_raw_total, "ov_raw_total");
    Bind(ov_pcm_total, "ov_pcm_total", true);
    Bind(ov_time_total, "ov_time_total");
    Bind(ov_raw_seek, "ov_raw_seek");
    Bind(ov_pcm_seek, "ov_pcm_seek", true);
    Bind(ov_pcm_seek_page, "ov_pcm_seek_page");
    Bind(ov_time_seek, "ov_time_seek");
    Bind(ov_time_seek_page, "ov_time_seek_page");
    Bind(ov_raw_tell, "ov_raw_tell");
    Bind(ov_pcm_tell, "ov_pcm_tell");
    Bind(ov_time_tell, "ov_time_tell");
    Bind(ov_info, "ov_info", true);
    Bind(ov_comment, "ov_comment");
    Bind(ov_read_float, "ov_read_float");
    Bind(ov_read, "ov_read", true);
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace VorbisFile
