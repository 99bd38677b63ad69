// The application suite's environment: the codec libraries are loaded once, before any window model is made,
// as the program does at start; the leak checker passes over libvorbisenc's own leak.
#include "support/codec_libraries_environment.h"

// libvorbisenc loses one block per encoder set up for six channels (vorbis_info_clear does not free it). The
// suite links the library, so it stays mapped until the check and its frames carry its name.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the leak checker's own hook
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisenc.so.2\n";
}

namespace {

[[maybe_unused]] const auto* const Registered =
    ::testing::AddGlobalTestEnvironment(new TCodecLibrariesEnvironment);

} // namespace
