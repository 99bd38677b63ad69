// Run-time binding of libvorbisfile (Ogg Vorbis decoding): its functions bound by name, loaded at program
// start.
#pragma once

#include <vorbis/vorbisfile.h>

#include <string>

namespace VorbisFile {

// Replaceable so that a missing library can be simulated.
extern std::string LibraryFileName;
// True once the library is loaded and every function a component calls is bound.
extern bool LibraryLoaded;
// The loaded library, null when loading failed, was never tried or the library was released.
extern void* LibraryHandle;

// Functions are null until bound, and null when the library lacks them.
extern decltype(&::ov_clear) ov_clear;
extern decltype(&::ov_open_callbacks) ov_open_callbacks;
extern decltype(&::ov_test_callbacks) ov_test_callbacks;
extern decltype(&::ov_test_open) ov_test_open;
extern decltype(&::ov_bitrate) ov_bitrate;
extern decltype(&::ov_bitrate_instant) ov_bitrate_instant;
extern decltype(&::ov_streams) ov_streams;
extern decltype(&::ov_seekable) ov_seekable;
extern decltype(&::ov_serialnumber) ov_serialnumber;
extern decltype(&::ov_raw_total) ov_raw_total;
extern decltype(&::ov_pcm_total) ov_pcm_total;
extern decltype(&::ov_time_total) ov_time_total;
extern decltype(&::ov_raw_seek) ov_raw_seek;
extern decltype(&::ov_pcm_seek) ov_pcm_seek;
extern decltype(&::ov_pcm_seek_page) ov_pcm_seek_page;
extern decltype(&::ov_time_seek) ov_time_seek;
extern decltype(&::ov_time_seek_page) ov_time_seek_page;
extern decltype(&::ov_raw_tell) ov_raw_tell;
extern decltype(&::ov_pcm_tell) ov_pcm_tell;
extern decltype(&::ov_time_tell) ov_time_tell;
extern decltype(&::ov_info) ov_info;
extern decltype(&::ov_comment) ov_comment;
extern decltype(&::ov_read_float) ov_read_float;
extern decltype(&::ov_read) ov_read;

// Loads the library and binds every name (again, when it was loaded before).
void LoadLibrary();
// Releases the library at program end; LibraryLoaded keeps its value.
void UnloadLibrary();

} // namespace VorbisFile
