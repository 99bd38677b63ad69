/*
 * Loads and releases the codec libraries as a group, and lets a component check that those it
 * needs are there, with an exception naming the first one missing. The checks ask each binding's
 * NeedLibrary, so they do not rely on LoadCodecLibraries having run. LAME stands apart: it is
 * neither loaded nor released here.
 */
#include "codecs/bindings/codec_libraries.h"

#include "codecs/bindings/avcodec_library.h"
#include "codecs/bindings/avformat_library.h"
#include "codecs/bindings/avutil_library.h"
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

#include <initializer_list>

// Base libraries come before those built on them, such as ogg before Vorbis and libavutil before
// libavcodec. The outcome is not looked at here; the checks below report a missing library.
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
    LibAVUtil::LoadLibrary();
    LibAVCodec::LoadLibrary();
    LibAVFormat::LoadLibrary();
}

// The exact reverse of the loading order, so a library is released before the ones it builds on.
// The FFmpeg bindings clear their function pointers on release, so nothing may still be calling
// through them.
void UnloadCodecLibraries() {
    LibAVFormat::UnloadLibrary();
    LibAVCodec::UnloadLibrary();
    LibAVUtil::UnloadLibrary();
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

struct TNeededLibrary {
    bool (*Need)();
    // Only the pointer is kept, so the text must outlive the entry, as string literals do.
    const char* Message;
};

// Loads the libraries in their order until one is missing, and raises its message.
void CheckLibraries(std::initializer_list<TNeededLibrary> Libraries) {
    for (const TNeededLibrary& library : Libraries)
        if (!library.Need())
            throw EAudioException(library.Message);
}

constexpr TNeededLibrary OpusNeeded{Opus::NeedLibrary, "libopus.so.0 library could not be loaded."};

} // namespace

void CheckVorbisLibraries() {
    CheckLibraries({
        {ogg::NeedLibrary, "ogg.dll library could not be loaded."},
        {Codec::NeedLibrary, "vorbis.dll library could not be loaded."},
        {VorbisFile::NeedLibrary, "vorbisfile.dll library could not be loaded."},
        {VorbisEnc::NeedLibrary, "vorbisenc.dll library could not be loaded."},
    });
}

void CheckLameLibrary() {
    // Reads the flag without trying to load, so LAME must have been loaded beforehand.
    if (!lame::LibraryLoaded)
        throw EAudioException("lame_enc.dll library could not be loaded.");
}

void CheckMADLibrary() {
    // Raises Exception, not the EAudioException of the other checks, which matters to callers that
    // catch by type.
    if (!MAD::NeedLibrary())
        throw Exception("MADLib.dll library could not be loaded.");
}

bool MADLibraryAvailable() {
    return MAD::NeedLibrary();
}

void CheckFLACLibrary() {
    CheckLibraries({{FLAC::NeedLibrary, "libFLAC.so.12 library could not be loaded."}});
}

void CheckOpusInLibraries() {
    CheckLibraries({OpusNeeded, {OpusFile::NeedLibrary, "libopusfile.so.0 library could not be loaded."}});
}

void CheckOpusOutLibraries() {
    CheckLibraries({OpusNeeded, {OpusEnc::NeedLibrary, "libopusenc.so.0 library could not be loaded."}});
}

void CheckFFmpegLibraries() {
    // Asked in the reverse of the order in LoadCodecLibraries: with all three missing, the message
    // names libavformat.
    CheckLibraries({
        {LibAVFormat::NeedLibrary, "libavformat.so.59 library could not be loaded."},
        {LibAVCodec::NeedLibrary, "libavcodec.so.59 library could not be loaded."},
        {LibAVUtil::NeedLibrary, "libavutil.so.57 library could not be loaded."},
    });
}
