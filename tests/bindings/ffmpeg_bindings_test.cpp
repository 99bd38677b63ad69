/*
 * Exercises the FFmpeg functions bound at run time, from nothing loaded to working calls, and the
 * errors reported when a library is missing. The tests work on the fixture's Modules, where index
 * 0 is libavformat, 1 is libavcodec and 2 is libavutil. CheckFFmpegLibraries does the loading in
 * most tests, and its outcome is compared as text, an empty message meaning success.
 */
#include "codecs/bindings/avcodec_library.h"
#include "codecs/bindings/avformat_library.h"
#include "codecs/bindings/avutil_library.h"
#include "codecs/bindings/codec_libraries.h"
#include "support/library_modules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test starts with nothing loaded and ends with the real names, nothing loaded.
class FFmpegBindings : public TLibraryModulesTest {
protected:
    FFmpegBindings() : TLibraryModulesTest(FFmpegModules(), true) {}
};

TEST_F(FFmpegBindings, TheCheckLoadsTheLibrariesAndTheBoundFunctionsWork) {
    for (const TLibraryModule& module : Modules)
        EXPECT_FALSE(*module.Loaded) << module.Name;
    // Bound functions are pointers that stay null until the library is loaded, so a check has to
    // come before the first call.
    EXPECT_EQ(LibAVCodec::avcodec_find_encoder_by_name, nullptr);
    ASSERT_EQ(CheckMessage(CheckFFmpegLibraries), "");
    for (const TLibraryModule& module : Modules) {
        EXPECT_TRUE(*module.Loaded) << module.Name;
        EXPECT_NE(*module.Handle, nullptr) << module.Name;
    }
    // FFmpeg keeps the major version above the low 16 bits, so the shift leaves 59, 59 and 57, the
    // same numbers as in the file names expected below.
    EXPECT_EQ(LibAVFormat::avformat_version() >> 16, 59u);
    EXPECT_EQ(LibAVCodec::avcodec_version() >> 16, 59u);
    EXPECT_EQ(LibAVUtil::avutil_version() >> 16, 57u);

    const AVCodec* aac = LibAVCodec::avcodec_find_encoder_by_name("aac");
    ASSERT_NE(aac, nullptr);
    EXPECT_STREQ(LibAVCodec::avcodec_get_name(aac->id), "aac");
    AVFrame* frame = LibAVUtil::av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    // Takes the address of the pointer because it also sets it to null.
    LibAVUtil::av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    std::array<char, 128> text{};
    EXPECT_EQ(LibAVUtil::av_strerror(AVERROR_INVALIDDATA, text.data(), text.size()), 0);
    EXPECT_STRNE(text.data(), "");
    // 44100 ticks of 1/44100 s are one second, which is 1000 ticks of 1/1000 s.
    EXPECT_EQ(LibAVUtil::av_rescale_q(44100, AVRational{1, 44100}, AVRational{1, 1000}), 1000);
}

TEST_F(FFmpegBindings, EveryListedNameIsBound) {
    LoadCodecLibraries();
    // Comparing the two counts finds names left null; the fixed total also notices a name dropped
    // from a list, so it changes with the lists.
    int listed = 0;
    int bound = 0;
// QPX_NAMESPACE is expanded where a list is used, not here, so redefining it before each list
// points the same macro at another library.
#define QPX_COUNT_FUNCTION(Name, Use)                                                                        \
    ++listed;                                                                                                \
    bound += QPX_NAMESPACE::Name != nullptr ? 1 : 0;
#define QPX_NAMESPACE LibAVFormat
    QPX_AVFORMAT_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#define QPX_NAMESPACE LibAVCodec
    QPX_AVCODEC_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#define QPX_NAMESPACE LibAVUtil
    QPX_AVUTIL_FUNCTIONS(QPX_COUNT_FUNCTION)
#undef QPX_NAMESPACE
#undef QPX_COUNT_FUNCTION
    EXPECT_EQ(listed, 51);
    EXPECT_EQ(bound, listed);
}

// The check names the first missing library in its order; the other codecs' checks do not notice.
TEST_F(FFmpegBindings, EachMissingLibraryFailsOnlyTheFFmpegCheck) {
    struct TCase {
        // Indexes into Modules; with {1, 2} both are missing but only libavcodec, the earlier one,
        // is reported.
        std::vector<size_t> Missing;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {{0}, "libavformat.so.59 library could not be loaded."},
        {{1}, "libavcodec.so.59 library could not be loaded."},
        {{2}, "libavutil.so.57 library could not be loaded."},
        {{1, 2}, "libavcodec.so.59 library could not be loaded."},
    };
    for (const TCase& c : cases) {
        for (const size_t index : c.Missing)
            *Modules[index].FileName = MissingLibraryName;
        EXPECT_EQ(CheckMessage(CheckFFmpegLibraries), c.Message);
        // Tried once: the next check does not try again, and says the same.
        EXPECT_EQ(CheckMessage(CheckFFmpegLibraries), c.Message);
        for (const size_t index : c.Missing) {
            EXPECT_FALSE(*Modules[index].Loaded);
            EXPECT_EQ(*Modules[index].Handle, nullptr);
        }
        EXPECT_NO_THROW(CheckFLACLibrary());
        EXPECT_NO_THROW(CheckVorbisLibraries());
        Restore();
    }
}

// Runs on several threads begin at once: each finds the libraries loaded, once.
TEST_F(FFmpegBindings, ChecksFromSeveralThreadsLoadEachLibraryOnce) {
    // The initial text makes a thread that never stored its result fail the comparison with an
    // empty message. Each thread writes only its own element.
    std::vector<std::string> messages(8, "not run");
    std::vector<std::thread> threads;
    for (std::string& message : messages)
        threads.emplace_back([&message] { message = CheckMessage(CheckFFmpegLibraries); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& message : messages)
        EXPECT_EQ(message, "");
    void* const handle = LibAVFormat::LibraryHandle;
    EXPECT_NE(handle, nullptr);
    CheckFFmpegLibraries();
    EXPECT_EQ(LibAVFormat::LibraryHandle, handle);
}

} // namespace
