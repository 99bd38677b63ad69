#include "fileinfo/ogg_vorbis.h"

#include "platform/exceptions.h"
#include "support/id3_images.h"
#include "support/ogg_image.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

namespace {

struct TOggShape {
    uint8_t Channels = 2;
    uint32_t SampleRate = 44100;
    int32_t NominalBitrate = 128000;
    int64_t LastGranule = 441000;
    uint32_t FileLength = 200000;    // the whole file, a leading tag included
    std::vector<uint8_t> LeadingTag; // in front of the first page
    std::vector<uint8_t> Trailer;    // after the last page
};

// First page with the identification packet, a page of other headers, filler, and a last page placed so the
// file has the wanted length.
std::vector<uint8_t> OggFile(const TOggShape& Shape) {
    std::vector<uint8_t> file = Shape.LeadingTag;
    const auto append = [&file](const std::vector<uint8_t>& Bytes) {
        file.insert(file.end(), Bytes.begin(), Bytes.end());
    };
    append(OggPage(ogFirstPage, 0, 7, 0,
                   {VorbisIdentificationPacket(Shape.Channels, Shape.SampleRate, Shape.NominalBitrate)}));
    append(OggPage(0, 0, 7, 1, {std::vector<uint8_t>(300, 3)}));
    const std::vector<uint8_t> last =
        OggPage(ogLastPage, Shape.LastGranule, 7, 2, {std::vector<uint8_t>(100, 5)});
    file.resize(Shape.FileLength - last.size() - Shape.Trailer.size(), 0x55);
    append(last);
    append(Shape.Trailer);
    return file;
}

TOggShape Shaped(void (*Change)(TOggShape&)) {
    TOggShape shape;
    Change(shape);
    return shape;
}

struct TOggCase {
    const char* Name;
    TOggShape Shape;
    int64_t SampleCount;
    int32_t LeadingTagSize;
    uint16_t NominalKbps;
    double PlayTime;
    uint16_t AverageKbps;
    bool IsValid;
};

class OggVorbisCases : public testing::TestWithParam<TOggCase> {};

TEST_P(OggVorbisCases, ReadsHeadersAndLastGranule) {
    const TOggCase& c = GetParam();
    TScratchDir dir;
    TOggVorbis info;
    ASSERT_TRUE(info.ReadFileInfo(dir.Write("case.ogg", OggFile(c.Shape))));
    EXPECT_EQ(info.FileLength(), static_cast<int32_t>(c.Shape.FileLength));
    EXPECT_EQ(info.ChannelCount(), c.Shape.Channels);
    EXPECT_EQ(info.SampleRate(), static_cast<int32_t>(c.Shape.SampleRate));
    EXPECT_EQ(info.NominalKbps(), c.NominalKbps);
    EXPECT_EQ(info.SampleCount(), c.SampleCount);
    EXPECT_EQ(info.LeadingTagSize(), c.LeadingTagSize);
    EXPECT_DOUBLE_EQ(info.PlayTime(), c.PlayTime);
    EXPECT_EQ(info.AverageKbps(), c.AverageKbps);
    EXPECT_EQ(info.IsValid(), c.IsValid);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OggVorbisCases,
    testing::Values(
        TOggCase{"TenSeconds", TOggShape{}, 441000, 0, 128, 10.0, 160, true},
        TOggCase{"NominalZero", Shaped([](TOggShape& s) { s.NominalBitrate = 0; }), 441000, 0, 0, 10.0, 160,
                 true},
        TOggCase{"NominalUnset", Shaped([](TOggShape& s) { s.NominalBitrate = -1; }), 441000, 0, 0, 10.0, 160,
                 true},
        // 1014 in the size field plus the 10-byte header; the tag is left out of the average.
        TOggCase{"LeadingId3v2", Shaped([](TOggShape& s) {
                     s.LeadingTag = ID3v2TagImage(1024);
                     s.FileLength = 201024;
                 }),
                 441000, 1024, 128, 10.0, 160, true},
        TOggCase{"LeadingId3v2WithFooter", Shaped([](TOggShape& s) {
                     s.LeadingTag = ID3v2TagImage(1034, true);
                     s.FileLength = 201034;
                 }),
                 441000, 1034, 128, 10.0, 160, true},
        // Every layout Vorbis defines converts.
        TOggCase{"FiveChannels", Shaped([](TOggShape& s) { s.Channels = 5; }), 441000, 0, 128, 10.0, 160,
                 true},
        TOggCase{"NineChannels", Shaped([](TOggShape& s) { s.Channels = 9; }), 441000, 0, 128, 10.0, 160,
                 false},
        TOggCase{"SixChannels", Shaped([](TOggShape& s) { s.Channels = 6; }), 441000, 0, 128, 10.0, 160,
                 true},
        TOggCase{"Mono", Shaped([](TOggShape& s) { s.Channels = 1; }), 441000, 0, 128, 10.0, 160, true},
        TOggCase{"ExactlyATenthOfASecond", Shaped([](TOggShape& s) {
                     s.LastGranule = 4410;
                     s.FileLength = 2000;
                 }),
                 4410, 0, 128, 0.1, 160, false},
        TOggCase{"JustOverATenthOfASecond", Shaped([](TOggShape& s) {
                     s.LastGranule = 4411;
                     s.FileLength = 2000;
                 }),
                 4411, 0, 128, 4411 / 44100.0, 160, true},
        // The granule is read whole: past 2^31 samples it still counts (here far more than the bytes can
        // carry, so the average is 0 and the file is not valid).
        TOggCase{"GranulePast32Bits", Shaped([](TOggShape& s) { s.LastGranule = 0x180000000LL; }),
                 0x180000000LL, 0, 128, 0x180000000LL / 44100.0, 0, false},
        TOggCase{"NegativeGranuleWithoutNominal", Shaped([](TOggShape& s) {
                     s.LastGranule = -1;
                     s.NominalBitrate = 0;
                 }),
                 -1, 0, 0, 0.0, 0, false},
        // A page must start at least 10 bytes before the end; a later one is passed over.
        TOggCase{"PageTenBytesBeforeTheEnd",
                 Shaped([](TOggShape& s) { s.Trailer = {'O', 'g', 'g', 'S', 0, 0, 0x10, 0x27, 0, 0}; }),
                 10000, 0, 128, 10000 / 44100.0, 7056, true},
        TOggCase{"PageNineBytesBeforeTheEnd",
                 Shaped([](TOggShape& s) { s.Trailer = {'O', 'g', 'g', 'S', 0, 0, 0x10, 0x27, 0}; }), 441000,
                 0, 128, 10.0, 160, true},
        // The search covers the last 12060 bytes: a last page starting 12060 bytes before the end is found.
        TOggCase{"LastPageAtTheSearchLimit",
                 Shaped([](TOggShape& s) { s.Trailer = std::vector<uint8_t>(12060 - 128, 0); }), 441000, 0,
                 128, 10.0, 160, true},
        TOggCase{"LastPageBeyondTheSearchLimit",
                 Shaped([](TOggShape& s) { s.Trailer = std::vector<uint8_t>(12061 - 128, 0); }), 0, 0, 128,
                 12.5, 128, true},
        // Shorter than the search: only the file's own bytes are searched, and the last page is found.
        TOggCase{"ShortFile", Shaped([](TOggShape& s) {
                     s.LastGranule = 22050;
                     s.FileLength = 1000;
                 }),
                 22050, 0, 128, 0.5, 16, true}),
    [](const testing::TestParamInfo<TOggCase>& info) { return std::string(info.param.Name); });

// Each refusal names its own cause, and more than two channels read "Multichannel" as in a WAV row.
TEST(OggVorbis, LayoutNamesAndRefusalReasons) {
    struct TCase {
        TOggShape Shape;
        std::string Layout;
        std::string Reason;
    };
    const std::vector<TCase> cases{
        {Shaped([](TOggShape& s) { s.Channels = 1; }), "Mono", ""},
        {TOggShape{}, "Stereo", ""},
        {Shaped([](TOggShape& s) { s.Channels = 6; }), "Multichannel", ""},
        {Shaped([](TOggShape& s) { s.Channels = 255; }), "Multichannel",
         "255 channels; Ogg Vorbis files of one to eight channels convert"},
        {Shaped([](TOggShape& s) { s.SampleRate = 4000000000u; }), "Stereo",
         "a sample rate of 4000000000 Hz"},
        {Shaped([](TOggShape& s) { s.LastGranule = 4410; }), "Stereo",
         "no playing time, or shorter than a tenth of a second"},
    };
    TScratchDir dir;
    for (const TCase& c : cases) {
        TOggVorbis info;
        ASSERT_TRUE(info.ReadFileInfo(dir.Write("case.ogg", OggFile(c.Shape))));
        EXPECT_EQ(info.ChannelLayoutName(), c.Layout) << c.Reason;
        EXPECT_EQ(info.RefusalReason(), c.Reason);
        EXPECT_EQ(info.IsValid(), c.Reason.empty()) << c.Reason;
    }
    TOggVorbis notOgg;
    EXPECT_FALSE(notOgg.ReadFileInfo(dir.Write("not.ogg", std::vector<uint8_t>(300, 'x'))));
    EXPECT_EQ(notOgg.RefusalReason(), "not an Ogg Vorbis stream");
}

TEST(OggVorbis, OnlyTheFirstPageCountsWhenNothingFollows) {
    TScratchDir dir;
    TOggVorbis info;
    // The search finds the first page itself, whose granule is 0: the time falls back to the nominal rate.
    const std::vector<uint8_t> file =
        OggPage(ogFirstPage, 0, 1, 0, {VorbisIdentificationPacket(2, 48000, 192000)});
    ASSERT_TRUE(info.ReadFileInfo(dir.Write("head.ogg", file)));
    EXPECT_EQ(info.SampleCount(), 0);
    EXPECT_DOUBLE_EQ(info.PlayTime(), static_cast<double>(file.size()) / 192 / 2 / 125 * 2);
    EXPECT_FALSE(info.IsValid());
}

TEST(OggVorbis, NotOggVorbisGivesFalseAndZeros) {
    std::vector<uint8_t> opus =
        OggPage(ogFirstPage, 0, 1, 0, {{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2}});
    opus.resize(5000, 0);
    std::vector<uint8_t> brokenTag = ID3v2TagImage(1024);
    brokenTag[6] = 0x7F; // claims more than the file holds, so the page is looked for at offset 0
    const std::vector<uint8_t> page = OggFile(TOggShape{});
    brokenTag.insert(brokenTag.end(), page.begin(), page.end());
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"Opus", opus},
        {"TextFile", std::vector<uint8_t>(3000, 'a')},
        {"Empty", {}},
        {"TagLargerThanTheFile", brokenTag},
    };
    TScratchDir dir;
    for (const auto& [name, bytes] : files) {
        TOggVorbis info;
        EXPECT_FALSE(info.ReadFileInfo(dir.Write("other.ogg", bytes))) << name;
        EXPECT_EQ(info.FileLength(), 0) << name;
        EXPECT_EQ(info.LeadingTagSize(), 0) << name;
        EXPECT_EQ(info.ChannelCount(), 0) << name;
        EXPECT_EQ(info.PlayTime(), 0.0) << name;
        EXPECT_FALSE(info.IsValid()) << name;
    }
}

TEST(OggVorbis, MissingFileRaisesTheOpenError) {
    TScratchDir dir;
    TOggVorbis info;
    EXPECT_THROW(info.ReadFileInfo(dir.Path("missing.ogg")), EFOpenError);
}

} // namespace
