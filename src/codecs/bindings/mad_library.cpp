#include "codecs/bindings/mad_library.h"

#include "codecs/bindings/library_binder.h"

namespace MAD {

std::string LibraryFileName = "libmad.so.0";
bool LibraryLoaded = false;
void* LibraryHandle = nullptr;

decltype(&::mad_decoder_init) mad_decoder_init = nullptr;
decltype(&::mad_decoder_finish) mad_decoder_finish = nullptr;
decltype(&::mad_decoder_run) mad_decoder_run = nullptr;
decltype(&::mad_decoder_message) mad_decoder_message = nullptr;
decltype(&::mad_stream_buffer) mad_stream_buffer = nullptr;
decltype(&::mad_stream_skip) mad_stream_skip = nullptr;
decltype(&::mad_stream_sync) mad_stream_sync = nullptr;

namespace {

void BindNames(TLibraryBinder& Bind) {
    Bind(mad_decoder_init, "mad_decoder_init", true);
    Bind(mad_decoder_finish, "mad_decoder_finish", true);
    Bind(mad_decoder_run, "mad_decoder_run", true);
    Bind(mad_decoder_message, "mad_decoder_message");
    Bind(mad_stream_buffer, "mad_stream_buffer", true);
    Bind(mad_stream_skip, "mad_stream_skip");
    Bind(mad_stream_sync, "mad_stream_sync");
}

TLibraryModule Module(LibraryFileName, LibraryLoaded, LibraryHandle, BindNames);

} // namespace

void LoadLibrary() {
    Module.Load();
}

void UnloadLibrary() {
    Module.Unload();
}

} // namespace MAD
