/*
 * Puts fuzzed bytes where the readers can reach them, by path or in a memory stream, and drives
 * outputs with generated PCM. An input goes through Fill or FillStream, and both drop what the
 * input before it left behind. For outputs, a TFuzzSource delivers bytes computed from its
 * position alone, while RunOutput processes main thread messages until the output is no longer
 * busy. A failed system call on the in-memory file and a broken rule both end in abort.
 */
#include "fuzz_support.h"

#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/flac_library.h"
#include "codecs/bindings/mad_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/bindings/vorbisfile_library.h"
#include "platform/main_thread.h"

#include <dlfcn.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

TFuzzFile::TFuzzFile() : FHandle(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (FHandle < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    // The path names this process's own descriptor, so it works only here and only while FHandle
    // stays open.
    FPath = "/proc/self/fd/" + std::to_string(FHandle);
}

TFuzzFile::~TFuzzFile() {
    ::close(FHandle);
}

const std::string& TFuzzFile::Fill(const uint8_t* Data, size_t Size) {
    // Truncating first keeps the tail of a longer earlier input from showing behind a shorter one.
    // An empty input stops there.
    if (::ftruncate(FHandle, 0) != 0 ||
        (Size > 0 && ::pwrite(FHandle, Data, Size, 0) != static_cast<ssize_t>(Size))) {
        std::perror("fuzz file");
        std::abort();
    }
    return FPath;
}

void KeepCodecLibrariesLoaded() {
    for (const std::string* name :
         {&ogg::LibraryFileName, &Codec::LibraryFileName, &VorbisFile::LibraryFileName,
          &VorbisEnc::LibraryFileName, &MAD::LibraryFileName, &FLAC::LibraryFileName, &Opus::LibraryFileName,
          &OpusFile::LibraryFileName, &OpusEnc::LibraryFileName})
        // Never closed: the mapping outlives the bindings' own handles.
        ::dlopen(name->c_str(), RTLD_NOW | RTLD_NODELETE);
}

void FillStream(TMemoryStream& Stream, const uint8_t* Data, size_t Size) {
    Stream.SetSize(0);
    Stream.Write(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
}

// Bits keeps its raw value for the header under test, and only the byte count is clamped: 16 bits,
// 2 channels and 100 frames give 400 bytes, while 0 bits counts as one byte a sample.
TFuzzSource::TFuzzSource(int32_t ABits, int32_t AChannels, int32_t ARate, int32_t AFrames)
    : TAudioInput(nullptr), Bits(ABits), ChannelCount(AChannels), Rate(ARate),
      Bytes(std::max<int64_t>(int64_t{AFrames} * std::clamp(ABits / 8, 1, 4) * std::clamp(AChannels, 1, 8),
                              0)) {}

int32_t TFuzzSource::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    // Goes negative for a negative BufferSize, hence the max with 0 below.
    const auto n = static_cast<int32_t>(std::min<int64_t>(BufferSize, Bytes - Position()));
    for (int32_t i = 0; i < n; ++i)
        Buffer[i] = static_cast<uint8_t>((Position() + i) * 7);
    FPosition += std::max(n, 0);
    return std::max(n, 0);
}

void TFuzzSource::BeginReading() {
    FPosition = 0;
    FSize = static_cast<int32_t>(Bytes);
    FBusy = true;
}

void RunOutput(TAudioOutput& Output) {
    Output.StartOutput();
    while (Output.Busy()) {
        MainThread::ProcessMessages();
        std::this_thread::yield();
    }
}

void FuzzFailure(const char* Rule, const char* File, int Line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", File, Line, Rule);
    std::abort();
}
