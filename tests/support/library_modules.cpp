/*
 * Describes each codec library by pointers to its binding's own file name, loaded flag and handle,
 * so the tables show the current state and a test can rename a library through them. The fixture
 * settles the libraries into its chosen state before a test and restores names and state after it.
 */
#include "support/library_modules.h"

#include "codecs/bindings/avcodec_library.h"
#include "codecs/bindings/avformat_library.h"
#include "codecs/bindings/avutil_library.h"
#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/flac_library.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "platform/exceptions.h"

const std::vector<TLibraryModule>& FFmpegModules() {
    // Built on the first call and kept until the program ends, so a fixture can hold a reference
    // to it.
    static const std::vector<TLibraryModule> modules{
        {"avformat", &LibAVFormat::LibraryFileName, "libavformat.so.59", LibAVFormat::LoadLibrary,
         &LibAVFormat::LibraryLoaded, &LibAVFormat::LibraryHandle},
        {"avcodec", &LibAVCodec::LibraryFileName, "libavcodec.so.59", LibAVCodec::LoadLibrary,
         &LibAVCodec::LibraryLoaded, &LibAVCodec::LibraryHandle},
        {"avutil", &LibAVUtil::LibraryFileName, "libavutil.so.57", LibAVUtil::LoadLibrary,
         &LibAVUtil::LibraryLoaded, &LibAVUtil::LibraryHandle},
    };
    return modules;
}

const std::vector<TLibraryModule>& FlacOpusModules() {
    static const std::vector<TLibraryModule> modules{
        {"FLAC", &FLAC::LibraryFileName, "libFLAC.so.12", FLAC::LoadLibrary, &FLAC::LibraryLoaded,
         &FLAC::LibraryHandle},
        {"Opus", &Opus::LibraryFileName, "libopus.so.0", Opus::LoadLibrary, &Opus::LibraryLoaded,
         &Opus::LibraryHandle},
        {"OpusFile", &OpusFile::LibraryFileName, "libopusfile.so.0", OpusFile::LoadLibrary,
         &OpusFile::LibraryLoaded, &OpusFile::LibraryHandle},
        {"OpusEnc", &OpusEnc::LibraryFileName, "libopusenc.so.0", OpusEnc::LoadLibrary,
         &OpusEnc::LibraryLoaded, &OpusEnc::LibraryHandle},
    };
    return modules;
}

void RestoreRealNames(const std::vector<TLibraryModule>& Modules) {
    for (const TLibraryModule& module : Modules)
        *module.FileName = module.RealName;
}

std::string CheckMessage(void (*Check)()) {
    try {
        // Only EAudioException becomes a message; another exception type passes through to the
        // caller.
        Check();
    } catch (const EAudioException& E) {
        return E.Message();
    }
    return "";
}

void TLibraryModulesTest::Settle() {
    if (FStartUnloaded)
        UnloadCodecLibraries();
    else
        LoadCodecLibraries();
}

void TLibraryModulesTest::Restore() {
    // Names come before Settle, so that the libraries are not loaded while their names still point
    // at a missing file. Calling this in mid-test and again from TearDown is fine.
    RestoreRealNames(Modules);
    Settle();
}
