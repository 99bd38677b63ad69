/*
 * Checks that loading a codec library binds its functions, that a missing or released one leaves
 * null pointers, and that the check functions report what is missing. File name, handle, loaded
 * flag and function pointers are variables in each library's namespace, shared by all tests. A
 * test typically changes a file name, calls the loader, which reads that name, and then looks at
 * the variables or runs a check; the fixture puts the real names back. The Vorbis modules are
 * driven through one table, while LAME is loaded on request and counts its users.
 */
#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/lame_library.h"
#include "codecs/bindings/mad_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/bindings/vorbisfile_library.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Makes a load fail when assigned to a LibraryFileName, as long as no library of this name can be
// found on the system.
const char* const MissingName = "libqpx-no-such-library.so.0";

// Every test starts with the five start-up libraries loaded under their real names, and leaves them so.
class CodecBindings : public ::testing::Test {
protected:
    // LAME is not among the five, so each test that needs it loads and releases it itself.
    void SetUp() override { LoadCodecLibraries(); }
    // The names come first because the loaders open whatever the name variables hold at that
    // moment. One test also calls this between its cases.
    void TearDown() override {
        ogg::LibraryFileName = "libogg.so.0";
        Codec::LibraryFileName = "libvorbis.so.0";
        VorbisFile::LibraryFileName = "libvorbisfile.so.3";
        VorbisEnc::LibraryFileName = "libvorbisenc.so.2";
        MAD::LibraryFileName = "libmad.so.0";
        lame::LibraryFileName = "libmp3lame.so.0";
        LoadCodecLibraries();
    }
};

// Returns the message of what Check throws, or an empty string if it throws nothing, so comparing
// with an expected message also fails when no exception came. Catching the base class covers both
// exception types used here.
std::string CheckMessage(const std::function<void()>& Check) {
    try {
        Check();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}

// The start-up modules, in the order of the Vorbis components' test, with their messages.
struct TVorbisModule {
    const char* Name;
    // The table points at the modules' own variables instead of copying them: a test changes the
    // file name through it, and reads of the flag and handle show the state after the latest load.
    std::string* FileName;
    void (*Load)();
    const bool* Loaded;
    void* const* Handle;
    const char* Message;
};

// OnlyTheFirstMissingVorbisLibraryIsReported refers to these entries by index, so a new order here
// changes what its cases take away.
const std::array<TVorbisModule, 4> VorbisModules{{
    {"ogg", &ogg::LibraryFileName, ogg::LoadLibrary, &ogg::LibraryLoaded, &ogg::LibraryHandle,
     "ogg.dll library could not be loaded."},
    {"Codec", &Codec::LibraryFileName, Codec::LoadLibrary, &Codec::LibraryLoaded, &Codec::LibraryHandle,
     "vorbis.dll library could not be loaded."},
    {"VorbisFile", &VorbisFile::LibraryFileName, VorbisFile::LoadLibrary, &VorbisFile::LibraryLoaded,
     &VorbisFile::LibraryHandle, "vorbisfile.dll library could not be loaded."},
    {"VorbisEnc", &VorbisEnc::LibraryFileName, VorbisEnc::LoadLibrary, &VorbisEnc::LibraryLoaded,
     &VorbisEnc::LibraryHandle, "vorbisenc.dll library could not be loaded."},
}};

TEST_F(CodecBindings, AllLibrariesLoadAndEveryCheckPasses) {
    for (const TVorbisModule& module : VorbisModules) {
        EXPECT_TRUE(*module.Loaded) << module.Name;
        EXPECT_NE(*module.Handle, nullptr) << module.Name;
    }
    EXPECT_TRUE(MAD::LibraryLoaded);
    EXPECT_NE(MAD::LibraryHandle, nullptr);
    EXPECT_NO_THROW(CheckVorbisLibraries());
    EXPECT_NO_THROW(CheckMADLibrary());

    lame::LoadLameLibrary();
    EXPECT_TRUE(lame::LibraryLoaded);
    EXPECT_NE(lame::LibraryHandle, nullptr);
    EXPECT_NO_THROW(CheckLameLibrary());
    // Matches the load above; a user left over would keep LAME loaded in later tests and upset
    // their counts.
    lame::UnloadLameLibrary();
}

// The pointers reach the right functions with the right types: real calls through each library.
TEST_F(CodecBindings, BoundFunctionsWork) {
    ogg_stream_state stream;
    // 12345 is the serial number of the stream. Reading it back from the finished page shows that
    // the argument went through correctly.
    ASSERT_EQ(ogg::ogg_stream_init(&stream, 12345), 0);
    std::array<unsigned char, 3> data{1, 2, 3};
    ogg_packet packet{};
    packet.packet = data.data();
    packet.bytes = data.size();
    // Marks the first packet of the stream, which is why the page must carry the beginning flag
    // and not the end flag.
    packet.b_o_s = 1;
    ASSERT_EQ(ogg::ogg_stream_packetin(&stream, &packet), 0);
    ogg_page page;
    // A flush forces out a page however little is queued, here one packet of 3 bytes. Nonzero
    // means that a page was made.
    ASSERT_NE(ogg::ogg_stream_flush(&stream, &page), 0);
    EXPECT_EQ(ogg::ogg_page_serialno(&page), 12345);
    EXPECT_NE(ogg::ogg_page_bos(&page), 0);
    EXPECT_EQ(ogg::ogg_page_eos(&page), 0);
    // The page points into buffers owned by the stream, so it has to be read before this call.
    ogg::ogg_stream_clear(&stream);

    vorbis_info info;
    Codec::vorbis_info_init(&info);
    // 128000 is the nominal bit rate; -1 leaves the maximum and the minimum unset.
    EXPECT_EQ(VorbisEnc::vorbis_encode_init(&info, 2, 44100, -1, 128000, -1), 0);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 44100);
    Codec::vorbis_info_clear(&info);

    // Bytes that are not Ogg Vorbis: the open is refused without touching anything else.
    std::array<char, 64> garbage{};
    // The data source is nothing but a read offset, which the callback advances.
    size_t position = 0;
    // The callbacks not set below stay null, so the source counts as one that cannot seek.
    ov_callbacks callbacks{};
    // Captures nothing, as only then does a lambda convert to a C function pointer; its state
    // comes in through source. It follows the contract of fread and returns whole items, not
    // bytes.
    callbacks.read_func = [](void* buffer, size_t size, size_t count, void* source) -> size_t {
        auto* offset = static_cast<size_t*>(source);
        // Serves 64 zero bytes in all: at offset 40, a request for 100 bytes gets 24, and at
        // offset 64 it gets 0, which means the end.
        const size_t bytes = std::min(size * count, 64 - *offset);
        std::memset(buffer, 0, bytes);
        *offset += bytes;
        // The test for zero avoids a division by zero.
        return size == 0 ? 0 : bytes / size;
    };
    OggVorbis_File file;
    // The initial byte count is 0, so everything the open examines comes from the callback. A
    // failed open has already cleared the file structure, so no ov_clear follows.
    EXPECT_LT(VorbisFile::ov_open_callbacks(&position, &file, garbage.data(), 0, callbacks), 0);

    mad_decoder decoder;
    // The decoder is never run, so the null callbacks are never called.
    MAD::mad_decoder_init(&decoder, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MAD::mad_decoder_finish(&decoder), 0);

    lame::LoadLameLibrary();
    lame_t flags = lame::lame_init();
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(lame::lame_set_in_samplerate(flags, 22050), 0);
    EXPECT_EQ(lame::lame_get_in_samplerate(flags), 22050);
    // Must come before the unload, which takes the function pointer away with the library.
    lame::lame_close(flags);
    EXPECT_STRNE(lame::get_lame_version(), "");
    lame::UnloadLameLibrary();
}

// Each library's one list reaches the declarations, the definitions and the binding alike: every listed
// name is bound once the library is loaded, but libogg's two that current versions no longer export.
TEST_F(CodecBindings, EveryListedNameIsBound) {
    lame::LoadLameLibrary();
    struct TCount {
        const char* Library;
        int Listed = 0;
        int Bound = 0;
    };
// Expands once for each name in a list and adds to a local variable that must be called count.
// QPX_NAMESPACE is resolved where the list is expanded, not here, so every block below defines it
// first and removes it afterwards.
#define QPX_COUNT_FUNCTION(Name, Use)                                                                        \
    ++count.Listed;                                                                                          \
    count.Bound += QPX_NAMESPACE::Name != nullptr ? 1 : 0;
    std::vector<TCount> counts;
    {
        TCount count{"lame"};
#define QPX_NAMESPACE lame
        QPX_LAME_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
    {
        TCount count{"ogg"};
#define QPX_NAMESPACE ogg
        QPX_OGG_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
    {
        TCount count{"Codec"};
#define QPX_NAMESPACE Codec
        QPX_VORBIS_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
    {
        TCount count{"VorbisFile"};
#define QPX_NAMESPACE VorbisFile
        QPX_VORBISFILE_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
    {
        TCount count{"VorbisEnc"};
#define QPX_NAMESPACE VorbisEnc
        QPX_VORBISENC_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
    {
        TCount count{"MAD"};
#define QPX_NAMESPACE MAD
        QPX_MAD_FUNCTIONS(QPX_COUNT_FUNCTION);
#undef QPX_NAMESPACE
        counts.push_back(count);
    }
#undef QPX_COUNT_FUNCTION
    // The counts are already taken, so the pointers may go now.
    lame::UnloadLameLibrary();
    // Compared by index, so the order must be that of the blocks above. Adding a name to a list
    // means raising its numbers here; for ogg, 45 listed and 43 bound leave the two allowed to be
    // null.
    const std::array<TCount, 6> expected{{
        {"lame", 113, 113},
        {"ogg", 45, 43},
        {"Codec", 28, 28},
        {"VorbisFile", 24, 24},
        {"VorbisEnc", 6, 6},
        {"MAD", 7, 7},
    }};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(counts[i].Listed, expected[i].Listed) << expected[i].Library;
        EXPECT_EQ(counts[i].Bound, expected[i].Bound) << expected[i].Library;
    }
}

TEST_F(CodecBindings, EachMissingVorbisLibraryGivesItsMessage) {
    // One library is missing at a time, so the message can only be about that module.
    for (const TVorbisModule& module : VorbisModules) {
        SCOPED_TRACE(module.Name);
        const std::string realName = *module.FileName;
        *module.FileName = MissingName;
        // Loading under the wrong name also drops the library that was loaded before: flag and
        // handle are cleared.
        module.Load();
        EXPECT_FALSE(*module.Loaded);
        EXPECT_EQ(*module.Handle, nullptr);
        try {
            // The wrong name has to stay in place until this has run, because the check can load a
            // library by itself.
            CheckVorbisLibraries();
            ADD_FAILURE() << "no exception";
        } catch (const EAudioException& E) {
            EXPECT_EQ(E.Message(), module.Message);
        }
        // The other components are not affected.
        EXPECT_NO_THROW(CheckMADLibrary());
        *module.FileName = realName;
        // Without this reload the module would still be missing in the next pass and, coming
        // earlier in the order, would be the one reported.
        module.Load();
        EXPECT_TRUE(*module.Loaded);
    }
}

TEST_F(CodecBindings, MissingLibraryLeavesEveryPointerNull) {
    VorbisEnc::LibraryFileName = MissingName;
    VorbisEnc::LoadLibrary();
    EXPECT_EQ(VorbisEnc::vorbis_encode_init, nullptr);
    EXPECT_EQ(VorbisEnc::vorbis_encode_ctl, nullptr);
    MAD::LibraryFileName = MissingName;
    MAD::LoadLibrary();
    EXPECT_EQ(MAD::mad_decoder_init, nullptr);
    EXPECT_EQ(MAD::mad_stream_sync, nullptr);
}

TEST_F(CodecBindings, OnlyTheFirstMissingVorbisLibraryIsReported) {
    // Missing holds indexes into VorbisModules. For {2, 3}, ogg and vorbis are present, so
    // vorbisfile is the first one missed; for {1, 2, 3} it is vorbis.
    struct TCase {
        std::vector<size_t> Missing;
        const char* Message;
    };
    const std::array<TCase, 3> cases{{
        {{0, 1}, "ogg.dll library could not be loaded."},
        {{2, 3}, "vorbisfile.dll library could not be loaded."},
        {{1, 2, 3}, "vorbis.dll library could not be loaded."},
    }};
    for (const TCase& test : cases) {
        for (size_t index : test.Missing) {
            *VorbisModules[index].FileName = MissingName;
            VorbisModules[index].Load();
        }
        EXPECT_EQ(CheckMessage(CheckVorbisLibraries), test.Message);
        // Called by hand so that the next case starts with every library loaded under its real
        // name.
        TearDown();
    }
}

// A library that loads but lacks functions the encoder calls counts as missing, and no pointer is left
// into the released library.
TEST_F(CodecBindings, LibraryLackingACalledFunctionIsNotLoaded) {
    ogg::LibraryFileName = QPX_PARTIAL_OGG;
    ogg::LoadLibrary();
    // Not every unbound name has this effect: EveryListedNameIsBound accepts a loaded libogg with
    // two null pointers.
    EXPECT_FALSE(ogg::LibraryLoaded);
    EXPECT_EQ(ogg::LibraryHandle, nullptr);
    EXPECT_EQ(ogg::ogg_stream_init, nullptr);
    EXPECT_EQ(ogg::ogg_page_version, nullptr);
    EXPECT_EQ(CheckMessage(CheckVorbisLibraries), "ogg.dll library could not be loaded.");
}

TEST_F(CodecBindings, MissingMADUsesTheGeneralExceptionClass) {
    MAD::LibraryFileName = MissingName;
    MAD::LoadLibrary();
    EXPECT_FALSE(MAD::LibraryLoaded);
    // The handler for the derived class has to stand first; after the base class it would never be
    // reached, and the wrong type would pass unnoticed.
    try {
        CheckMADLibrary();
        FAIL() << "no exception";
    } catch (const EAudioException&) {
        FAIL() << "raised as EAudioException";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "MADLib.dll library could not be loaded.");
    }
    // A missing MAD must not make the Vorbis check fail.
    EXPECT_NO_THROW(CheckVorbisLibraries());
}

TEST_F(CodecBindings, MissingLameGivesItsMessageAndCountsNoUser) {
    lame::LibraryFileName = MissingName;
    lame::LoadLameLibrary();
    EXPECT_FALSE(lame::LibraryLoaded);
    EXPECT_EQ(lame::LibraryHandle, nullptr);
    EXPECT_EQ(lame::lame_init, nullptr);
    try {
        CheckLameLibrary();
        FAIL() << "no exception";
    } catch (const EAudioException& E) {
        EXPECT_EQ(E.Message(), "lame_enc.dll library could not be loaded.");
    }

    // The failed load holds no claim: one load and one release now leave the library released.
    lame::LibraryFileName = "libmp3lame.so.0";
    lame::LoadLameLibrary();
    EXPECT_TRUE(lame::LibraryLoaded);
    // Had the failed load been counted, there would be two users now, and this release would leave
    // the library loaded.
    lame::UnloadLameLibrary();
    EXPECT_FALSE(lame::LibraryLoaded);
    EXPECT_EQ(lame::LibraryHandle, nullptr);
}

TEST_F(CodecBindings, LameLibraryIsReleasedWhenItsLastUserGoes) {
    lame::LoadLameLibrary();
    void* const handle = lame::LibraryHandle;
    ASSERT_NE(handle, nullptr);
    // The second user gets the library that is already open, hence the same handle.
    lame::LoadLameLibrary();
    EXPECT_EQ(lame::LibraryHandle, handle);

    // Goes from two users to one, so the library stays. The encoder created next proves that the
    // pointers still work.
    lame::UnloadLameLibrary();
    EXPECT_TRUE(lame::LibraryLoaded);
    EXPECT_NO_THROW(CheckLameLibrary());
    lame_t flags = lame::lame_init();
    ASSERT_NE(flags, nullptr);
    lame::lame_close(flags);

    lame::UnloadLameLibrary();
    EXPECT_FALSE(lame::LibraryLoaded);
    EXPECT_EQ(lame::LibraryHandle, nullptr);
    // Unlike the Vorbis check, this one does not load the library itself: it throws although the
    // real file name is set.
    EXPECT_EQ(CheckMessage(CheckLameLibrary), "lame_enc.dll library could not be loaded.");

    // A release without a user changes nothing; a later load loads the file again.
    lame::UnloadLameLibrary();
    // Had the release without a user taken the count below zero, this load would not bring it back
    // to one user.
    lame::LoadLameLibrary();
    EXPECT_TRUE(lame::LibraryLoaded);
    EXPECT_NE(lame::LibraryHandle, nullptr);
    lame::UnloadLameLibrary();
    EXPECT_FALSE(lame::LibraryLoaded);
}

// The release forgets each library and every pointer into it; the next check loads it again.
TEST_F(CodecBindings, ReleaseForgetsTheLibrariesAndTheNextCheckLoadsThemAgain) {
    // Covers MAD as well as the four Vorbis modules, as the checks below show.
    UnloadCodecLibraries();
    for (const TVorbisModule& module : VorbisModules) {
        EXPECT_EQ(*module.Handle, nullptr) << module.Name;
        EXPECT_FALSE(*module.Loaded) << module.Name;
    }
    EXPECT_EQ(ogg::ogg_stream_init, nullptr);
    EXPECT_EQ(MAD::LibraryHandle, nullptr);
    EXPECT_FALSE(MAD::LibraryLoaded);
    EXPECT_EQ(MAD::mad_decoder_init, nullptr);

    // Loads the four modules again without any explicit load call.
    EXPECT_NO_THROW(CheckVorbisLibraries());
    for (const TVorbisModule& module : VorbisModules) {
        EXPECT_NE(*module.Handle, nullptr) << module.Name;
        EXPECT_TRUE(*module.Loaded) << module.Name;
    }
    EXPECT_FALSE(MAD::LibraryLoaded) << "loaded without being needed";
    // Asking for MAD is what loads it; the Vorbis check above left it alone.
    EXPECT_TRUE(MADLibraryAvailable());
    EXPECT_NE(MAD::mad_decoder_init, nullptr);
}

} // namespace
