/*
 * Exercises the run-time bindings of FLAC, libopus, opusfile and opusenc: real calls through the
 * bound pointers, missing libraries, and release followed by loading on demand. In the fixture's
 * Modules, index 0 is FLAC, 1 libopus, 2 opusfile and 3 opusenc. Reading Opus needs libopus and
 * opusfile, writing it needs libopus and opusenc, so a missing libopus fails both checks while the
 * other two fail one each.
 */
#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/flac_library.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "support/library_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts and ends with all libraries loaded under their real names.
class FlacOpusBindings : public TLibraryModulesTest {
protected:
    FlacOpusBindings() : TLibraryModulesTest(FlacOpusModules(), false) {}
};

// Read callback that reports the end of the stream at once, so opening has no data to find a
// header in.
int ReadNothing(void*, unsigned char*, int) {
    return 0;
}

TEST_F(FlacOpusBindings, LoadAtStartAndTheBoundFunctionsWork) {
    for (const TLibraryModule& module : Modules) {
        EXPECT_TRUE(*module.Loaded) << module.Name;
        EXPECT_NE(*module.Handle, nullptr) << module.Name;
    }
    FLAC__StreamEncoder* encoder = FLAC::FLAC__stream_encoder_new();
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(FLAC::FLAC__stream_encoder_set_compression_level(encoder, 8));
    // A new encoder stays uninitialized until one of its init functions is called; setting the
    // level does not change that.
    EXPECT_EQ(FLAC::FLAC__stream_encoder_get_state(encoder), FLAC__STREAM_ENCODER_UNINITIALIZED);
    FLAC::FLAC__stream_encoder_delete(encoder);

    EXPECT_STRNE(Opus::opus_strerror(OPUS_BAD_ARG), "");

    const OpusFileCallbacks callbacks{ReadNothing, nullptr, nullptr, nullptr};
    int error = 0;
    // Opening an empty stream must fail through both channels: a null result and a negative code
    // in error.
    EXPECT_EQ(OpusFile::op_open_callbacks(nullptr, &callbacks, nullptr, 0, &error), nullptr);
    EXPECT_LT(error, 0);

    OggOpusComments* comments = OpusEnc::ope_comments_create();
    ASSERT_NE(comments, nullptr);
    // A comment string has the form NAME=value, so the one without an equals sign below is
    // refused.
    EXPECT_EQ(OpusEnc::ope_comments_add_string(comments, "TITLE=Song"), OPE_OK);
    EXPECT_NE(OpusEnc::ope_comments_add_string(comments, "no name"), OPE_OK);
    OpusEnc::ope_comments_destroy(comments);
    EXPECT_STRNE(OpusEnc::ope_strerror(OPE_BAD_ARG), "");
}

TEST_F(FlacOpusBindings, EveryListedNameIsBound) {
    // listed counts the entries of the four lists and bound those whose pointer is not null. The
    // fixed total must be changed whenever a name is added to or removed from a list.
    int listed = 0;
    int bound = 0;
// Use is part of the list's entry format and is ignored here. The namespace is taken from whatever
// QPX_NAMESPACE is defined as when a list is expanded.
#define QPX_COUNT_FUNCTION(Name, Use)                                                                        \
    ++listed;                                                                                                \
    bound += QPX_NAMESPACE::Name != nullptr ? 1 : 0;
#define QPX_NAMESPACE FLAC
    QPX_FLAC_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#define QPX_NAMESPACE Opus
    QPX_OPUS_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#define QPX_NAMESPACE OpusFile
    QPX_OPUSFILE_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#define QPX_NAMESPACE OpusEnc
    QPX_OPUSENC_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#undef QPX_COUNT_FUNCTION
    EXPECT_EQ(listed, 42);
    EXPECT_EQ(bound, listed);
}

// Each check names the first missing library it needs, and a missing library touches no other check.
TEST_F(FlacOpusBindings, EachMissingLibraryFailsOnlyTheChecksThatNeedIt) {
    struct TCase {
        std::vector<size_t> Missing;
        // An empty message means that the check is expected to pass although the libraries in
        // Missing are absent.
        const char* FLACMessage;
        const char* OpusInMessage;
        const char* OpusOutMessage;
    };
    const std::vector<TCase> cases{
        {{0}, "libFLAC.so.12 library could not be loaded.", "", ""},
        {{1}, "", "libopus.so.0 library could not be loaded.", "libopus.so.0 library could not be loaded."},
        {{2}, "", "libopusfile.so.0 library could not be loaded.", ""},
        {{3}, "", "", "libopusenc.so.0 library could not be loaded."},
        {{1, 2, 3},
         "",
         "libopus.so.0 library could not be loaded.",
         "libopus.so.0 library could not be loaded."},
    };
    for (const TCase& c : cases) {
        for (const size_t index : c.Missing) {
            *Modules[index].FileName = MissingLibraryName;
            // The fixture has already loaded everything under the real names, so the load is
            // repeated with the new name; it must fail and leave no earlier handle behind.
            Modules[index].Load();
            EXPECT_FALSE(*Modules[index].Loaded);
            EXPECT_EQ(*Modules[index].Handle, nullptr);
        }
        EXPECT_EQ(CheckMessage(CheckFLACLibrary), c.FLACMessage);
        EXPECT_EQ(CheckMessage(CheckOpusInLibraries), c.OpusInMessage);
        EXPECT_EQ(CheckMessage(CheckOpusOutLibraries), c.OpusOutMessage);
        EXPECT_NO_THROW(CheckVorbisLibraries());
        Restore();
    }
    // A failed load must also clear the function pointers bound by the earlier successful one, not
    // just the handle.
    FLAC::LibraryFileName = MissingLibraryName;
    FLAC::LoadLibrary();
    EXPECT_EQ(FLAC::FLAC__stream_decoder_new, nullptr);
}

TEST_F(FlacOpusBindings, ReleaseForgetsTheLibrariesUntilACheckNeedsThem) {
    // Release must reset the handles, the Loaded flags and the bound pointers together; a pointer
    // kept after it would lead into a library that may be gone.
    UnloadCodecLibraries();
    for (const TLibraryModule& module : Modules) {
        EXPECT_EQ(*module.Handle, nullptr) << module.Name;
        EXPECT_FALSE(*module.Loaded) << module.Name;
    }
    EXPECT_EQ(FLAC::FLAC__stream_decoder_new, nullptr);
    // The reader's check loads what the reader needs, and nothing else.
    EXPECT_NO_THROW(CheckOpusInLibraries());
    EXPECT_TRUE(Opus::LibraryLoaded);
    EXPECT_TRUE(OpusFile::LibraryLoaded);
    EXPECT_FALSE(OpusEnc::LibraryLoaded);
    EXPECT_FALSE(FLAC::LibraryLoaded);
}

} // namespace
