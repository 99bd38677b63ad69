// Every reader looks at a few kilobytes whatever the file's size: 100 MB files (sparse, so cheap to make) are
// not read through.
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/mp3_stream_info.h"
#include "fileinfo/ogg_vorbis.h"
#include "fileinfo/wav_file.h"

#include "lame_mp3.h"
#include "support/id3_images.h"
#include "support/ogg_image.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int64_t HundredMegabytes = 100 * 1024 * 1024;
constexpr int64_t FewKilobytes = 16 * 1024;

// Head, then a hole up to 100 MB, then Tail at the very end.
std::string SparseFile(const TScratchDir& Dir, const std::string& Name, const std::vector<uint8_t>& Head,
                       const std::vector<uint8_t>& Tail = {}) {
    std::string path = Dir.Write(Name, Head);
    std::filesystem::resize_file(
        path, static_cast<uintmax_t>(HundredMegabytes - static_cast<int64_t>(Tail.size())));
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(Tail.data()), static_cast<std::streamsize>(Tail.size()));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(HundredMegabytes));
    return path;
}

template <typename Reader> int64_t BytesReadBy(Reader&& Read) {
    const int64_t before = ProcessBytesRead();
    Read();
    return ProcessBytesRead() - before;
}

class ReadBudget : public testing::Test {
protected:
    void SetUp() override {
        if (ProcessBytesRead() < 0)
            GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    TScratchDir Dir;
};

TEST_F(ReadBudget, WavHeader) {
    // The data chunk claims the whole file.
    const std::string path = SparseFile(
        Dir, "big.wav",
        TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("data", {}, HundredMegabytes - 44).Bytes());
    TWAVfile info;
    EXPECT_LT(BytesReadBy([&] { ASSERT_TRUE(info.ReadFileInfo(path)); }), FewKilobytes);
    EXPECT_NEAR(info.PlayTime(), (HundredMegabytes - 44) / 176400.0, 1e-6);
}

TEST_F(ReadBudget, OggVorbisWithoutLastPage) {
    const std::string path = SparseFile(
        Dir, "big.ogg", OggPage(ogFirstPage, 0, 1, 0, {VorbisIdentificationPacket(2, 44100, 128000)}));
    TOggVorbis info;
    EXPECT_LT(BytesReadBy([&] { ASSERT_TRUE(info.ReadFileInfo(path)); }), FewKilobytes);
    EXPECT_EQ(info.SampleCount(), 0);
    EXPECT_TRUE(info.IsValid());
}

TEST_F(ReadBudget, Mp3StreamAndTags) {
    const std::vector<uint8_t> stream = LameMp3(SineFrames(44100, 2, 44100, 440), {});
    const std::vector<uint8_t> v1 = ID3v1TagImage({.SongName = "Long", .Track = 1});
    const std::string path = SparseFile(Dir, "big.mp3", stream, v1);
    TMP3StreamInfo info;
    EXPECT_LT(BytesReadBy([&] { ASSERT_TRUE(info.ReadFileInfo(path)); }), FewKilobytes);
    EXPECT_NEAR(info.PlayTime(), (HundredMegabytes - 128) * 8 / 128000.0, 1e-6);
    TID3v1Tag tag;
    EXPECT_LT(BytesReadBy([&] { ASSERT_TRUE(tag.ReadFileInfo(path)); }), FewKilobytes);
    EXPECT_EQ(tag.SongName(), "Long");
}

// Nothing that looks like a stream: the frame search gives up after the first megabyte, where a stream
// behind junk would have been found.
TEST_F(ReadBudget, Mp3WithoutFrames) {
    // The second claims a 50 MB tag, so the search starts in the middle of the hole.
    std::vector<uint8_t> tagHeader = ID3v2TagImage(10);
    tagHeader[6] = 25; // 25 << 21 = 50 MB
    for (const auto& head : {std::vector<uint8_t>{}, tagHeader}) {
        const std::string path = SparseFile(Dir, "empty.mp3", head);
        TMP3StreamInfo info;
        EXPECT_LT(BytesReadBy([&] { EXPECT_FALSE(info.ReadFileInfo(path)); }), (1 << 20) + 2 * FewKilobytes);
    }
}

} // namespace
