#include "codecs/bindings/codec_libraries.h"

#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/flac_library.h"
#include "codecs/bindings/lame_library.h"
#include "codecs/bindings/mad_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/bindings/vorbisfile_library.h"
#include "platform/exceptions.h"

#include <array>
#include <utility>

void LoadCodecLibraries() {
    ogg::LoadLibrary();
    Codec::LoadLibrary();
    VorbisFile::LoadLibrary();
    VorbisEnc::LoadLibrary();
    MAD::LoadLibrary();
    FLAC::LoadLibrary();
    Opus::LoadLibrary();
    OpusFile::LoadLibrary();
    OpusEnc::LoadLibrary();
}

void UnloadCodecLibraries() {
    OpusEnc::UnloadLibrary();
    OpusFile::UnloadLibrary();
    Opus::UnloadLibrary();
    FLAC::UnloadLibrary();
    MAD::UnloadLibrary();
    VorbisEnc::UnloadLibrary();
    VorbisFile::UnloadLibrary();
    Codec::UnloadLibrary();
    ogg::UnloadLibrary();
}

namespace {

template <size_t N> void CheckLibraries(const std::array<std::pair<bool, const char*>, N>& Libraries) {
    for (const auto& [loaded, message] : Libraries)
        if (!loaded)
            throw EAudioException(message);
}

constexpr const char* OpusMissing = "libopus.so.0 library could not be loaded.";

} // namespace

void CheckVorbisLibraries() {
    const std::array<std::pair<bool, const char*>, 4> libraries{{
        {ogg::LibraryLoaded, "ogg.dll library could not be loaded."},
        {Codec::LibraryLoaded, "vorbis.dll library could not be loaded."},
        {VorbisFile::LibraryLoaded, "vorbisfile.dll library could not be loaded."},
        {VorbisEnc::LibraryLoaded, "vorbisenc.dll library could not be loaded."},
    }};
    for (const auto& [loaded, message] : libraries)
        if (!loaded)
            throw EAudioException(message);
}

void CheckLameLibrary() {
    if (!lame::LibraryLoaded)
        throw EAudioException("lame_enc.dll library could not be loaded.");
}

void CheckMADLibrary() {
    if (!MAD::LibraryLoaded)
        throw Exception("MADLib.dll library could not be loaded.");
}

void CheckFLACLibrary() {
    if (!FLAC::LibraryLoaded)
        throw EAudioException("libFLAC.so.12 library could not be loaded.");
}

void CheckOpusInLibraries() {
    CheckLibraries<2>({{
        {Opus::LibraryLoaded, OpusMissing},
        {OpusFile::LibraryLoaded, "libopusfile.so.0 library could not be loaded."},
    }});
}

void CheckOpusOutLibraries() {
    CheckLibraries<2>({{
        {Opus::LibraryLoaded, OpusMissing},
        {OpusEnc::LibraryLoaded, "libopusenc.so.0 library could not be loaded."},
    }});
}
