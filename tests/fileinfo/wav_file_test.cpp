/*
 * Checks what TWAVfile reports for WAV images built in memory, written to a scratch directory and
 * read back through ReadFileInfo. Two results are kept apart throughout: ReadFileInfo tells
 * whether the file could be opened, IsValid whether its header can be used, and RefusalReason puts
 * a refusal into words. Usable headers are a table of images with the expected value of each
 * getter; unusable ones must leave the checked getters at zero. The format helpers change one
 * field and leave the rest as it was, which is how a header with a single fault is made.
 */
#include "fileinfo/wav_file.h"
#include "fileinfo/wave_chunks.h"

#include "support/scratch_files.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

namespace {

// A coded format with fixed blocks, from which the frame counts of the IMA cases below are worked
// out. The byte rate is 22050 * 512 / 1017, rounded down to 11100.
TWavFormat ImaMono22050() {
    TWavFormat format;
    format.FormatTag = 17;
    format.Channels = 1;
    format.SampleRate = 22050;
    format.ByteRate = 11100;
    format.BlockAlign = 512;
    format.BitsPerSample = 4;
    // The count is stored low byte first, 0x03F9. A mono block has a 4-byte header that holds one
    // sample, then 508 bytes of two samples each: 1 + 508 * 2 = 1017. These four bytes bring the
    // format chunk to 20.
    format.Extra = {2, 0, 0xF9, 0x03}; // cbSize 2, 1017 samples per block
    return format;
}

// Works on its own copy. Only the tag changes: byte rate, block align and bits stay those of the
// format passed in.
TWavFormat WithTag(TWavFormat Format, uint16_t Tag) {
    Format.FormatTag = Tag;
    return Format;
}

// The block align is not adapted to the new count, so a refusal for the channels must come from
// the channel field itself.
TWavFormat WithChannels(TWavFormat Format, uint16_t Channels) {
    Format.Channels = Channels;
    return Format;
}

TWavFormat WithBlockAlign(TWavFormat Format, uint16_t BlockAlign) {
    Format.BlockAlign = BlockAlign;
    return Format;
}

// 44100 frames of two 16-bit samples, 44100 * 4 bytes, so at 44100 Hz the play time is exactly
// 1.0.
const std::vector<uint8_t> OneSecondStereo(176400, 0);

struct TWavCase {
    // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    std::vector<uint8_t> Image;
    // The coding that is reported: for an extensible header the tag of its sub-format, not 0xFFFE.
    uint16_t FormatTag;
    // Eight bits wide, so a header with 256 channels or more has no place in this table; such
    // headers belong to the refusals.
    uint8_t ChannelCount;
    uint32_t SampleRate;
    // Counts whole frames that the file really holds. In PCM, 32003 bytes at 4 per frame give
    // 8000, and the 3 left over are dropped. In IMA, 22200 bytes are 43 blocks of 512 and 184
    // bytes more, which hold 1 + (184 - 4) * 2 = 361 frames.
    uint64_t FrameCount;
    // The offset of the first data byte, with all chunks before it counted. Plain PCM has 12 + (8
    // + 16) + 8 = 44; a LIST chunk of 800 bytes in front of the data makes it 44 + 808 = 852.
    uint64_t HeaderLength;
    // The RIFF size plus 8, whatever the real length is. It needs 64 bits, since a size field of
    // 0xFFFFFFFF gives 0x100000007. An odd data chunk counts with its padding byte: 44 + 32003 + 1
    // = 32048.
    uint64_t DeclaredFileSize;
    // In seconds, the frame count divided by the sampling rate.
    double PlayTime;
    // Empty for a coding that has no name, which does not make the header invalid.
    const char* FormatName;
    const char* ChannelLayoutName;
};

class WavHeaderCases : public testing::TestWithParam<TWavCase> {};

// Headers that cannot be used are refused with what is wrong with them, not taken for a short file; a file
// of many small chunks before its data is valid.
TEST(WavFileRefusal, EachUnusableHeaderNamesItsFault) {
    TWavImage manyChunks;
    manyChunks.Format(PcmFormat(2, 44100, 16));
    // Each of these chunks takes 10 bytes, so the data starts some 50000 bytes into the file, well
    // past the 8192 bytes within which the RIFF header itself must be found.
    for (int i = 0; i < 5000; ++i)
        manyChunks.Chunk("junk", {1, 2});
    manyChunks.Data(OneSecondStereo);
    // More than the 8192 bytes that are searched for the header. A complete valid file follows, so
    // its position is the only fault.
    std::vector<uint8_t> behindJunk(9000, 'x');
    const std::vector<uint8_t> canonical =
        TWavImage().Format(PcmFormat(2, 44100, 16)).Data(OneSecondStereo).Bytes();
    behindJunk.insert(behindJunk.end(), canonical.begin(), canonical.end());
    TWavImage tooManyChunks;
    tooManyChunks.Format(PcmFormat(2, 44100, 16));
    // Together with the format chunk this is one chunk more than the limit before the data. The
    // bodies are empty, which keeps the image small: 8 bytes per chunk.
    for (int i = 0; i < TRiffChunkWalk::ChunkLimit; ++i)
        tooManyChunks.Chunk("junk", {});
    tooManyChunks.Data(OneSecondStereo);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Image;
        const char* Reason; // empty when valid
    };
    // The expected reasons are compared as whole texts, so a change of wording has to be made here
    // too. The channel cases include 256, whose low eight bits are 0: the text must give the
    // number as the 16-bit field holds it.
    const std::vector<TCase> cases{
        {"rate 0", TWavImage().Format(PcmFormat(2, 0, 16)).Data(OneSecondStereo).Bytes(),
         "a header that gives a sampling rate of 0 Hz"},
        {"block align 0",
         TWavImage().Format(WithBlockAlign(PcmFormat(2, 44100, 16), 0)).Data(OneSecondStereo).Bytes(),
         "a header that gives a block align of 0"},
        {"65535 channels",
         TWavImage().Format(WithChannels(PcmFormat(2, 44100, 16), 65535)).Data(OneSecondStereo).Bytes(),
         "a header that gives 65535 channels"},
        {"256 channels", TWavImage().Format(WithChannels(PcmFormat(2, 8000, 8), 256)).Data({}).Bytes(),
         "a header that gives 256 channels"},
        {"0 channels", TWavImage().Format(WithChannels(PcmFormat(2, 8000, 8), 0)).Data({}).Bytes(),
         "a header that gives 0 channels"},
        {"more than 8 KiB before RIFF", behindJunk, "no RIFF WAVE header in its first 8192 bytes"},
        {"no data", TWavImage().Format(PcmFormat(2, 44100, 16)).Bytes(), "no \"data\" chunk"},
        {"data before fmt", TWavImage().Data(OneSecondStereo).Format(PcmFormat(2, 44100, 16)).Bytes(),
         "no \"fmt \" chunk before its audio data"},
        {"chunks past the walk's limit", tooManyChunks.Bytes(),
         "more than 65536 chunks before its audio data"},
        {"5000 chunks before data", manyChunks.Bytes(), ""},
    };
    TScratchDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWAVfile info;
        // True for the refused headers as well, since the file itself could be opened.
        ASSERT_TRUE(info.ReadFileInfo(dir.Write("case.wav", c.Image)));
        EXPECT_EQ(info.RefusalReason(), c.Reason);
        // The two must agree: a reason is given exactly when the header is not valid.
        EXPECT_EQ(info.IsValid(), std::string(c.Reason).empty());
        // Holds for the case of 5000 chunks, whose full second of audio must be found behind them.
        if (info.IsValid()) {
            EXPECT_DOUBLE_EQ(info.PlayTime(), 1.0);
        }
    }
}

TEST_P(WavHeaderCases, ReportsTheHeaderFields) {
    const TWavCase& c = GetParam();
    TScratchDir dir;
    TWAVfile info;
    ASSERT_TRUE(info.ReadFileInfo(dir.Write("case.wav", c.Image)));
    // Stops here on a refused header, as the comparisons below would only repeat that failure.
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.FormatTag(), c.FormatTag);
    EXPECT_EQ(info.ChannelCount(), c.ChannelCount);
    EXPECT_EQ(info.SampleRate(), c.SampleRate);
    EXPECT_EQ(info.FrameCount(), c.FrameCount);
    EXPECT_EQ(info.HeaderLength(), c.HeaderLength);
    EXPECT_EQ(info.DeclaredFileSize(), c.DeclaredFileSize);
    EXPECT_DOUBLE_EQ(info.PlayTime(), c.PlayTime);
    EXPECT_EQ(info.FormatName(), c.FormatName);
    EXPECT_EQ(info.ChannelLayoutName(), c.ChannelLayoutName);
}

// The header lengths in the table follow from the chunks. The IMA format chunk of 20 bytes and a
// fact chunk of 12 give 12 + 28 + 12 + 8 = 60. An extensible format body of 40 bytes gives 12 + 48
// + 8 = 68. A ds64 chunk with 28 bytes of body adds 36 to the plain 44, which makes 80. A bext
// body of 603 bytes takes a padding byte, so that chunk is 612 long. A new case needs its numbers
// worked out in the same way.
INSTANTIATE_TEST_SUITE_P(
    Headers, WavHeaderCases,
    testing::Values(
        TWavCase{"CanonicalPcm", TWavImage().Format(PcmFormat(2, 44100, 16)).Data(OneSecondStereo).Bytes(), 1,
                 2, 44100, 44100, 44, 176444, 1.0, "Windows PCM", "Stereo"},
        TWavCase{"FormatChunkOf18Bytes",
                 TWavImage()
                     .Format([] {
                         TWavFormat format = PcmFormat(2, 44100, 16);
                         // An extension size of 0, stored in two bytes, makes the format chunk 18
                         // bytes long and moves the data from 44 to 46.
                         format.Extra = {0, 0};
                         return format;
                     }())
                     .Data(OneSecondStereo)
                     .Bytes(),
                 1, 2, 44100, 44100, 46, 176446, 1.0, "Windows PCM", "Stereo"},
        // A coded format's length is the frame count of its "fact" chunk.
        TWavCase{"ImaWithFact",
                 TWavImage()
                     .Format(ImaMono22050())
                     .Chunk("fact", {0xA0, 0xAC, 0, 0})
                     .Data(std::vector<uint8_t>(22528, 0x11))
                     .Bytes(),
                 17, 1, 22050, 44192, 60, 22588, 44192 / 22050.0, "DVI/IMA ADPCM", "Mono"},
        // A count beyond the data (a cut-off file): the frames its 43 blocks and the 184 bytes of a 44th
        // hold, as the reader delivers them.
        TWavCase{"ImaWithFactBeyondTheData",
                 TWavImage()
                     .Format(ImaMono22050())
                     .Chunk("fact", {0xA0, 0x86, 0x01, 0})
                     .Data(std::vector<uint8_t>(22200, 0x11))
                     .Bytes(),
                 17, 1, 22050, 43 * 1017 + 361, 60, 22260, (43 * 1017 + 361) / 22050.0, "DVI/IMA ADPCM",
                 "Mono"},
        TWavCase{"ImaWithoutFactCountsWhatItsBlocksHold",
                 TWavImage().Format(ImaMono22050()).Data(std::vector<uint8_t>(22200, 0x11)).Bytes(), 17, 1,
                 22050, 43 * 1017 + 361, 48, 22248, (43 * 1017 + 361) / 22050.0, "DVI/IMA ADPCM", "Mono"},
        TWavCase{"Mp3WithBlockAlignOne",
                 TWavImage()
                     .Format(WithBlockAlign(WithTag(PcmFormat(2, 44100, 0), 85), 1))
                     .Chunk("fact", {0x44, 0xAC, 0, 0})
                     .Data(std::vector<uint8_t>(1000))
                     .Bytes(),
                 85, 2, 44100, 44100, 56, 1056, 1.0, "MPEG Layer III", "Stereo"},
        TWavCase{
            "FloatHasNoFormatName",
            TWavImage().Format(WithTag(PcmFormat(2, 48000, 32), 3)).Data(std::vector<uint8_t>(3840)).Bytes(),
            3, 2, 48000, 480, 44, 3884, 0.01, "", "Stereo"},
        TWavCase{"SixChannels",
                 TWavImage().Format(PcmFormat(6, 48000, 16)).Data(std::vector<uint8_t>(5760)).Bytes(), 1, 6,
                 48000, 480, 44, 5804, 0.01, "Windows PCM", "Multichannel"},
        // An extensible file is named by its sub-format.
        TWavCase{"Extensible24BitFiveOne",
                 TWavImage()
                     .Format(ExtensibleFormat(1, 6, 48000, 24, 24, 0x3F))
                     .Data(std::vector<uint8_t>(8640))
                     .Bytes(),
                 1, 6, 48000, 480, 68, 8708, 0.01, "Windows PCM", "Multichannel"},
        TWavCase{"ExtensibleMuLaw",
                 TWavImage()
                     .Format(ExtensibleFormat(7, 1, 8000, 8, 8, 4))
                     .Data(std::vector<uint8_t>(8000))
                     .Bytes(),
                 7, 1, 8000, 8000, 68, 8068, 1.0, "MU-LAW", "Mono"},
        // Chunks between "fmt " and "data", or before "fmt ", of any size: the data is found all the same.
        TWavCase{"ListBeforeData",
                 TWavImage()
                     .Format(PcmFormat(1, 8000, 16))
                     .Chunk("LIST", std::vector<uint8_t>(800))
                     .Data(std::vector<uint8_t>(16000))
                     .Bytes(),
                 1, 1, 8000, 8000, 852, 16852, 1.0, "Windows PCM", "Mono"},
        TWavCase{"BextFirstJunkAndFactInPcm",
                 TWavImage()
                     .Chunk("bext", std::vector<uint8_t>(603))
                     .Chunk("JUNK", std::vector<uint8_t>(100000))
                     .Format(PcmFormat(2, 44100, 16))
                     .Chunk("fact", {0x44, 0xAC, 0, 0})
                     .Data(OneSecondStereo)
                     .Bytes(),
                 1, 2, 44100, 44100, 100676, 277076, 1.0, "Windows PCM", "Stereo"},
        // Data ending inside a frame (a cut-off file): whole frames only.
        TWavCase{"DataEndingInsideAFrame",
                 TWavImage().Format(PcmFormat(2, 8000, 16)).Data(std::vector<uint8_t>(32003)).Bytes(), 1, 2,
                 8000, 8000, 44, 32048, 1.0, "Windows PCM", "Stereo"},
        // A data size beyond the file counts only what the file holds.
        TWavCase{"DataLargerThanTheFile",
                 TWavImage()
                     .Format(PcmFormat(2, 44100, 16))
                     .Chunk("data", OneSecondStereo, 0xFFFFFFF0u)
                     .RiffSize(0xFFFFFFFFu)
                     .Bytes(),
                 1, 2, 44100, 44100, 44, 0x100000007u, 1.0, "Windows PCM", "Stereo"},
        TWavCase{"Rf64WithItsSizesInDs64",
                 TWavImage()
                     .Rf64()
                     .RiffSize(0xFFFFFFFFu)
                     .Chunk("ds64", Ds64Body(176472, 176400, 44100))
                     .Format(PcmFormat(2, 44100, 16))
                     .Chunk("data", OneSecondStereo, 0xFFFFFFFFu)
                     .Bytes(),
                 1, 2, 44100, 44100, 80, 176480, 1.0, "Windows PCM", "Stereo"}),
    [](const testing::TestParamInfo<TWavCase>& info) { return std::string(info.param.Name); });

TEST(WavFile, FormatNamesByTag) {
    // Tags without a name are in the list to show that they give an empty text and still a valid
    // header. 0xFFFE stands here over a plain 16-byte format body, so there is no sub-format to
    // take a name from.
    const std::vector<std::pair<uint16_t, std::string>> names = {
        {1, "Windows PCM"},    {2, "Microsoft ADPCM"}, {6, "A-LAW"}, {7, "MU-LAW"},
        {17, "DVI/IMA ADPCM"}, {85, "MPEG Layer III"}, {0, ""},      {3, ""},
        {0xFFFE, ""}};
    TScratchDir dir;
    for (const auto& [tag, name] : names) {
        TWAVfile info;
        // Every round writes the same file name again, and a new reader is made for it.
        ASSERT_TRUE(info.ReadFileInfo(dir.Write(
            "tag.wav", TWavImage().Format(WithTag(PcmFormat(1, 8000, 8), tag)).Data({1, 2}).Bytes())));
        ASSERT_TRUE(info.IsValid());
        EXPECT_EQ(info.FormatName(), name) << tag;
    }
}

// Files that open but whose header is not usable: true, and every result 0.
TEST(WavFile, UnusableHeadersAreReadButNotValid) {
    const std::vector<uint8_t> canonical =
        TWavImage().Format(PcmFormat(2, 44100, 16)).Data({0, 0, 0, 0}).Bytes();
    // Byte 3 is the last letter of "RIFF"; RIFX is the big-endian form of the container, which is
    // not accepted.
    std::vector<uint8_t> rifx = canonical;
    rifx[3] = 'X';
    // Byte 8 is the first letter of "WAVE", so the container is RIFF but of another type.
    std::vector<uint8_t> notWave = canonical;
    notWave[8] = 'A';
    // Several images hold plausible values that must not show through. One declares a RIFF size
    // but has no data chunk. The one cut to 22 bytes ends right after the format tag, at 12 + 8 +
    // 2. The format size 0xFFFFFFF0 would wrap round if it were added to an offset in 32 bits.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> images = {
        {"NoChannels", TWavImage().Format(WithChannels(PcmFormat(2, 44100, 16), 0)).Data({0, 0}).Bytes()},
        {"Rifx", rifx},
        {"NotWave", notWave},
        {"NoDataChunk", TWavImage().Chunk("LIST", {0, 0, 0, 0}).Format(PcmFormat(2, 44100, 16)).Bytes()},
        {"DataBeforeFormat", TWavImage().Data({0, 0, 0, 0}).Format(PcmFormat(2, 44100, 16)).Bytes()},
        {"HeaderOnlyWithDeclaredSize", TWavImage().Format(PcmFormat(1, 8000, 8)).RiffSize(16036).Bytes()},
        {"FormatSizeAtTheLimit",
         TWavImage().Chunk("fmt ", FormatBody(PcmFormat(2, 44100, 16)), 0xFFFFFFF0u).RiffSize(1000).Bytes()},
        {"ShorterThanTheHeader", std::vector<uint8_t>(canonical.begin(), canonical.begin() + 22)},
        {"Empty", {}},
    };
    TScratchDir dir;
    for (const auto& [name, image] : images) {
        TWAVfile info;
        // Expectations rather than assertions, so that one failing image does not keep the others
        // from being checked.
        EXPECT_TRUE(info.ReadFileInfo(dir.Write("bad.wav", image))) << name;
        EXPECT_FALSE(info.IsValid()) << name;
        EXPECT_EQ(info.FormatTag(), 0) << name;
        EXPECT_EQ(info.SampleRate(), 0u) << name;
        EXPECT_EQ(info.ByteRate(), 0u) << name;
        EXPECT_EQ(info.DeclaredFileSize(), 0u) << name;
        EXPECT_EQ(info.PlayTime(), 0.0) << name;
    }
}

// A file that cannot be opened gives false and no error; a reused reader forgets the previous file.
TEST(WavFile, UnreadableFilesGiveFalse) {
    TScratchDir dir;
    TWAVfile info;
    // A good file first fills the reader, so the zeros expected after the missing one show that it
    // was reset and not merely never set.
    ASSERT_TRUE(info.ReadFileInfo(
        dir.Write("good.wav", TWavImage().Format(PcmFormat(2, 44100, 16)).Data(OneSecondStereo).Bytes())));
    ASSERT_TRUE(info.IsValid());
    EXPECT_FALSE(info.ReadFileInfo(dir.Path("missing.wav")));
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.FrameCount(), 0u);
    EXPECT_EQ(info.HeaderLength(), 0u);
    EXPECT_EQ(info.PlayTime(), 0.0);
    EXPECT_FALSE(info.ReadFileInfo(dir.Path("")));
}

} // namespace
