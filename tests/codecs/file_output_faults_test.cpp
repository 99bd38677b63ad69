// What every file output of the FLAC and Opus encoders does when its destination fails or its run is
// stopped.
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/opus_out.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <unistd.h>

#include <filesystem>

namespace {

// The base class depends on the template parameter, so the tests reach Owner and Dir through
// this->.
template <class TOutput> class FileOutputFaults : public VorbisTests::VorbisTest {
protected:
    TScratchDir Dir;
};

using TOutputs = ::testing::Types<TFLACOut, TOpusOut, TM4AOut>;
TYPED_TEST_SUITE(FileOutputFaults, TOutputs);

TYPED_TEST(FileOutputFaults, FullDeviceAndUnwritableFolderFailTheRun) {
    const std::string full = this->Dir.Path("full");
    FlacOpusTests::MakeFullDevice(full);
    std::vector<std::string> targets{full};
    // Root may write to a folder whatever its permission bits say, so the locked folder is a
    // target only for other users.
    if (::geteuid() != 0) {
        const std::string locked = this->Dir.Path("locked");
        std::filesystem::create_directory(locked);
        // Read and execute without write lets the folder be entered but no file be created in it.
        std::filesystem::permissions(locked,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        targets.push_back(locked + "/out");
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        auto* source = new TPcmSource(&this->Owner, NoiseFrames(100000, 2, 1, 10000), 2, 44100);
        auto* out = new TypeParam(&this->Owner);
        out->SetFileName(target);
        const TRunResult run = RunToEnd(*out, *source);
        EXPECT_FALSE(run.Done);
        EXPECT_FALSE(run.Error.empty());
        // Equal counts mean that each reading begun on the source was also ended, and they hold
        // too when the run fails before it begins one (0 and 0).
        EXPECT_EQ(source->Begins.load(), source->Ends.load());
    }
}

TYPED_TEST(FileOutputFaults, StopEndsTheRunAndReleasesEverything) {
    // The output gets no file name; its data is meant for the memory stream passed to the check.
    auto* out = new TypeParam(&this->Owner);
    TMemoryStream stream;
    VorbisTests::ExpectStopEndsTheRun(this->Owner, *out, stream);
}

} // namespace
