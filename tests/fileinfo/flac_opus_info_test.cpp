/*
 * Checks the FLAC, Opus and Ogg Vorbis readers (headers, lengths and comment fields), mostly
 * against files built in memory byte by byte. The builders nest: CommentBody makes the block that
 * FlacFile and OpusFile wrap in their own containers, the fixture writes the bytes to a scratch
 * folder, and a reader parses them from the returned path. Two tests run real encoders instead and
 * are skipped where those are not installed. Two kinds of failure are kept apart: content a reader
 * does not recognise gives false, while a missing file raises EFOpenError.
 */
#include "fileinfo/flac_file.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/ogg_vorbis.h"
#include "fileinfo/vorbis_comment_tag.h"

#include "platform/exceptions.h"
#include "support/external_program.h"
#include "support/id3_images.h"
#include "support/ogg_image.h"
#include "support/pcm_bytes.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Bytes must be another vector than To, because a vector may not insert a range of its own
// elements. A brace list at the call becomes a temporary TBytes.
void Append(TBytes& To, const TBytes& Bytes) {
    To.insert(To.end(), Bytes.begin(), Bytes.end());
}

// A Vorbis comment body: vendor string, count, lines.
TBytes CommentBody(const std::vector<std::string>& Lines) {
    TBytes body;
    // The 6 is the length of the vendor string appended next, so the two change together. Lengths
    // in a comment body are little-endian, unlike the big-endian ones in FLAC's block headers.
    PutLE32(body, 6);
    Append(body, {'v', 'e', 'n', 'd', 'o', 'r'});
    PutLE32(body, static_cast<uint32_t>(Lines.size()));
    for (const std::string& line : Lines) {
        PutLE32(body, static_cast<uint32_t>(line.size()));
        Append(body, TBytes(line.begin(), line.end()));
    }
    return body;
}

// Tests fill this by position, so the order of the fields matters. A field left out keeps its
// default, but an explicit {} for Comments gives an empty list, not the TITLE line.
struct TFlacShape {
    uint32_t Rate = 44100;
    uint8_t Channels = 2;
    uint8_t Bits = 16;
    // STREAMINFO has 36 bits for this, and FlacFile drops whatever lies above them. 0 stands for
    // an unknown count.
    uint64_t Samples = 441000;
    std::vector<std::string> Comments{"TITLE=Song"};
    // Size of the filler after the metadata; it is set on its own and does not follow from
    // Samples.
    size_t AudioBytes = 1000000;
};

// "fLaC", STREAMINFO, an optional comment block (the last), and audio bytes.
TBytes FlacFile(const TFlacShape& Shape) {
    TBytes file{'f', 'L', 'a', 'C'};
    const bool comments = !Shape.Comments.empty();
    // The top bit of a block's first byte marks the last metadata block, so it is set here only
    // when no comment block follows. The other three bytes are the block length.
    Append(file, {static_cast<uint8_t>(comments ? 0x00 : 0x80), 0, 0, 34});
    TBytes info(34);
    // Rate (20 bits), channels less one (3), bits less one (5) and sample count (36) are packed
    // without regard to byte borders. With the defaults, 44100 is 0xAC44, so bytes 10 to 12 become
    // 0x0A, 0xC4 and 0x42.
    info[10] = static_cast<uint8_t>(Shape.Rate >> 12);
    info[11] = static_cast<uint8_t>(Shape.Rate >> 4);
    info[12] =
        static_cast<uint8_t>((Shape.Rate & 0x0F) << 4 | (Shape.Channels - 1) << 1 | (Shape.Bits - 1) >> 4);
    // For 24 bits the stored 23 is 0x17: its top bit went into byte 12 and the 7 lands here. With
    // 0x1'2345'6789 samples the low half takes the leading 1, which makes 0x71.
    info[13] = static_cast<uint8_t>(((Shape.Bits - 1) & 0x0F) << 4 | (Shape.Samples >> 32 & 0x0F));
    for (int i = 0; i < 4; ++i)
        info[14 + static_cast<size_t>(i)] = static_cast<uint8_t>(Shape.Samples >> (24 - 8 * i));
    Append(file, info);
    if (comments) {
        const TBytes body = CommentBody(Shape.Comments);
        // 0x84 is block type 4, the Vorbis comment, with the last-block bit set. The length is 24
        // bits; for the default TITLE=Song it is 4 + 6 + 4 + 4 + 10 = 28.
        Append(file, {0x84, static_cast<uint8_t>(body.size() >> 16), static_cast<uint8_t>(body.size() >> 8),
                      static_cast<uint8_t>(body.size())});
        Append(file, body);
    }
    // The filler has no 0xFF byte, so no frame sync code can turn up in it and a sample count of 0
    // stays 0.
    file.resize(file.size() + Shape.AudioBytes, 0x5A);
    return file;
}

class FlacOpusInfo : public ::testing::Test {
protected:
    // The rising number gives each call a new file name, so one test can write several files
    // without replacing an earlier one.
    std::string Write(const TBytes& Bytes) { return Dir.Write("file" + std::to_string(++Count), Bytes); }
    TScratchDir Dir;
    int Count = 0;
};

TEST_F(FlacOpusInfo, FlacStreamInfoFields) {
    struct TCase {
        const char* Name;
        TFlacShape Shape;
        bool Valid;
    };
    const std::vector<TCase> cases{
        {"CD audio", {}, true},
        {"96 kHz 6 channels 24 bits, more samples than 32 bits hold",
         {96000, 6, 24, 0x1'2345'6789, {}, 3000000},
         true},
        {"8 channels 32 bits at the largest rate", {655350, 8, 32, 655350, {}, 100}, true},
        {"no sample count", {44100, 2, 16, 0, {}, 100}, false},
        {"no rate", {0, 2, 16, 1000, {}, 100}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes bytes = FlacFile(c.Shape);
        TFLACfile info;
        // Reading succeeds for the invalid shapes too: a well-formed header with a zero rate or
        // count is still reported field by field, and only IsValid turns it down.
        ASSERT_TRUE(info.ReadFileInfo(Write(bytes)));
        EXPECT_EQ(info.SampleRate(), static_cast<int32_t>(c.Shape.Rate));
        EXPECT_EQ(info.ChannelCount(), c.Shape.Channels);
        EXPECT_EQ(info.BitsPerSample(), c.Shape.Bits);
        EXPECT_EQ(info.SampleCount(), c.Shape.Samples);
        EXPECT_EQ(info.FileLength(), static_cast<int64_t>(bytes.size()));
        // Without comments the audio starts at 4 + 4 + 34 = 42; the default comment block adds 4 +
        // 28, which makes 74.
        EXPECT_EQ(info.AudioOffset(), static_cast<int64_t>(bytes.size() - c.Shape.AudioBytes));
        EXPECT_EQ(info.IsValid(), c.Valid);
    }
    // Ten seconds with 1,000,000 bytes of frames: 800 kbit/s.
    TFLACfile info;
    info.ReadFileInfo(Write(FlacFile({})));
    EXPECT_DOUBLE_EQ(info.PlayTime(), 10.0);
    EXPECT_EQ(info.AverageKbps(), 800);
}

TEST_F(FlacOpusInfo, FlacAfterALeadingTagAndFilesThatAreNotFlac) {
    TBytes tagged = ID3v2TagImage(1024);
    Append(tagged, FlacFile({}));
    TFLACfile info;
    ASSERT_TRUE(info.ReadFileInfo(Write(tagged)));
    // The offset counts from the start of the file, so it includes the leading ID3v2 tag.
    EXPECT_EQ(info.AudioOffset(), static_cast<int64_t>(tagged.size() - 1000000));
    EXPECT_EQ(info.AverageKbps(), 800);

    TBytes streamInfoNotFirst = FlacFile({});
    // Byte 4 is the type of the first block. As 4 it announces a comment block where STREAMINFO
    // has to stand.
    streamInfoNotFirst[4] = 0x04;
    for (const TBytes& bytes :
         {TBytes{}, TBytes{'f', 'L', 'a', 'C', 0, 0}, TBytes(100, 'x'), streamInfoNotFirst}) {
        TFLACfile other;
        EXPECT_FALSE(other.ReadFileInfo(Write(bytes)));
        EXPECT_FALSE(other.IsValid());
        EXPECT_EQ(other.SampleRate(), 0);
    }
    EXPECT_THROW(info.ReadFileInfo(Dir.Path("missing.flac")), EFOpenError);
}

// OpusHead in the first page, OpusTags in the second, filler, and a last page with Granule.
TBytes OpusFile(uint8_t Channels, uint32_t InputRate, uint16_t PreSkip, int64_t Granule,
                size_t Filler = 100000) {
    TBytes head{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, Channels};
    PutLE16(head, PreSkip);
    PutLE32(head, InputRate);
    // Two bytes of output gain and channel mapping family 0 complete the 19-byte header.
    Append(head, {0, 0, 0});
    TBytes tags{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    Append(tags, CommentBody({"artist=Someone", "TITLE=Opus song"}));
    // Serial number 9 ties the three pages into one stream; the argument after it is the page
    // number.
    TBytes file = OggPage(ogFirstPage, 0, 9, 0, {head});
    Append(file, OggPage(0, 0, 9, 1, {tags}));
    // The filler is not made of Ogg pages, so the last page does not directly follow the second
    // one.
    file.resize(file.size() + Filler, 0x11);
    Append(file, OggPage(ogLastPage, Granule, 9, 2, {TBytes(200, 7)}));
    return file;
}

// A STREAMINFO without a sample count (what an encoder writing to a pipe leaves): the last frame's header
// gives the length, to the sample, for fixed block sizes of any length and for 16 and 24 bits.
TEST_F(FlacOpusInfo, FlacWithoutASampleCountIsMeasuredFromItsLastFrame) {
    const std::string flac = FindProgram("flac");
    if (flac.empty())
        GTEST_SKIP() << "flac is not installed";
    struct TCase {
        int32_t Channels, Bits, Frames;
        const char* BlockSize;
    };
    // The frame counts leave a short last block: 100001 is 24 blocks of 4096 and 1697 more. The
    // 4000 frames do not even fill their single block of 4608.
    for (const TCase& c : {TCase{2, 16, 100001, "4096"}, TCase{1, 24, 48000, "1152"},
                           TCase{6, 16, 4000, "4608"}, TCase{2, 16, 70000, "192"}}) {
        SCOPED_TRACE(std::to_string(c.Bits) + " bits, blocks of " + c.BlockSize);
        const std::vector<int16_t> samples = NoiseFrames(c.Frames, c.Channels, 4, 8000);
        std::vector<uint8_t> raw = PcmBytes(samples);
        if (c.Bits == 24) {
            std::vector<uint8_t> wide;
            // Each 16-bit sample becomes the upper two bytes of a little-endian 24-bit one. The
            // low byte is not zero, so the samples are more than padded 16-bit values.
            for (size_t i = 0; i < raw.size(); i += 2)
                wide.insert(wide.end(), {0x5A, raw[i], raw[i + 1]});
            raw = wide;
        }
        const std::string rawPath = Dir.Write("in.raw", raw);
        const std::string path = Dir.Path("uncounted.flac");
        // Raw input has no header, so the encoder must be told sample format, channels and rate.
        // The sign and byte order have to match what was written to in.raw.
        ASSERT_EQ(RunProgram({flac, "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                              "--channels=" + std::to_string(c.Channels), "--bps=" + std::to_string(c.Bits),
                              "--sample-rate=48000", std::string("--blocksize=") + c.BlockSize, "-o", path,
                              rawPath}),
                  0);
        TBytes bytes = FileBytes(path);
        // The 36-bit count sits at the end of STREAMINFO's rate, channels and bits.
        bytes[8 + 13] &= 0xF0;
        // These four bytes hold the low 32 bits of the count; the 8 skips the "fLaC" mark and the
        // block header. The mask before it clears the high four bits and leaves the sample size
        // beside them alone.
        std::fill(bytes.begin() + 8 + 14, bytes.begin() + 8 + 18, 0);
        TFLACfile info;
        ASSERT_TRUE(info.ReadFileInfo(Dir.Write("uncounted.flac", bytes)));
        EXPECT_EQ(info.SampleCount(), static_cast<uint64_t>(c.Frames));
        EXPECT_TRUE(info.SampleCountMeasured());
        EXPECT_TRUE(info.IsValid());
    }
}

TEST_F(FlacOpusInfo, OpusHeaderAndLength) {
    // Ten seconds after a pre-skip of 312.
    const TBytes bytes = OpusFile(2, 44100, 312, 480312);
    TOggOpus info;
    ASSERT_TRUE(info.ReadFileInfo(Write(bytes)));
    EXPECT_EQ(info.ChannelCount(), 2);
    EXPECT_EQ(info.OriginalSampleRate(), 44100);
    EXPECT_EQ(info.PreSkip(), 312);
    EXPECT_EQ(info.SampleCount(), 480000);
    EXPECT_DOUBLE_EQ(info.PlayTime(), 10.0);
    // Bytes over ten seconds, divided by 125, are kilobits per second; here the whole file counts,
    // and its roughly 100,000 bytes give about 80.
    EXPECT_EQ(info.AverageKbps(), static_cast<int32_t>(std::nearbyint(bytes.size() / 10.0 / 125)));
    EXPECT_TRUE(info.IsValid());

    TOggOpus open;
    // An input rate of 0 means unspecified in OpusHead, and the reader then reports 48000, the
    // rate Opus granules count in.
    ASSERT_TRUE(open.ReadFileInfo(Write(OpusFile(1, 0, 0, 48000))));
    EXPECT_EQ(open.OriginalSampleRate(), 48000);

    // A last page of another stream, and one on which no packet ends, are not the stream's end.
    TBytes mixed = OpusFile(2, 48000, 0, 96000);
    // Serial number 10 makes this page foreign to the stream. Taking its granule would give
    // 5000000 samples instead of 96000.
    Append(mixed, OggPage(ogLastPage, 5000000, 10, 0, {TBytes(50, 1)}));
    Append(mixed, OggPage(0, -1, 9, 3, {}));
    TOggOpus last;
    ASSERT_TRUE(last.ReadFileInfo(Write(mixed)));
    EXPECT_EQ(last.SampleCount(), 96000);

    TOggOpus nine;
    ASSERT_TRUE(nine.ReadFileInfo(Write(OpusFile(9, 48000, 0, 96000))));
    EXPECT_FALSE(nine.IsValid());
    // A last granule below the pre-skip, down to the lowest a damaged page can carry, is no length.
    for (const int64_t granule : {int64_t{0}, int64_t{100}, INT64_MIN}) {
        // All three granules are below the pre-skip of 312. INT64_MIN is the hardest of them,
        // because subtracting the pre-skip from it overflows a signed 64-bit value.
        TOggOpus empty;
        ASSERT_TRUE(empty.ReadFileInfo(Write(OpusFile(2, 48000, 312, granule))));
        EXPECT_EQ(empty.SampleCount(), 0);
        EXPECT_FALSE(empty.IsValid());
    }
}

// Streams joined end to end (as `cat` joins files) are measured link by link: a tiny first link, many
// links, and Vorbis links shorter than half a second each.
TEST_F(FlacOpusInfo, ChainedOggStreamsAreMeasuredOverEveryLink) {
    const std::string opusenc = FindProgram("opusenc");
    const std::string sox = FindProgram("sox");
    if (opusenc.empty() || sox.empty())
        GTEST_SKIP() << "opusenc or sox is not installed";
    // Seconds of a tone in each link's own file, joined.
    const auto chain = [&](const std::string& Program, const std::vector<double>& Seconds) {
        TBytes joined;
        for (size_t i = 0; i < Seconds.size(); ++i) {
            const std::string wav = Dir.Path("link.wav");
            const std::string link = Dir.Path("link" + std::to_string(i));
            EXPECT_EQ(RunProgram({sox, "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth",
                                  std::to_string(Seconds[i]), "sine", "440"}),
                      0);
            if (Program == "opus")
                EXPECT_EQ(RunProgram({opusenc, "--quiet", wav, link}), 0);
            else
                EXPECT_EQ(RunProgram({sox, wav, "-t", "ogg", link}), 0);
            Append(joined, FileBytes(link));
        }
        return Write(joined);
    };
    TOggOpus twoLinks;
    ASSERT_TRUE(twoLinks.ReadFileInfo(chain("opus", {0.05, 10})));
    // The 0.05 second link adds 0.05 * 48000 = 2400 samples. Reading only the first or the last
    // link would miss the sum.
    EXPECT_EQ(twoLinks.SampleCount(), 48000 * 10 + 2400);
    EXPECT_TRUE(twoLinks.IsValid());

    TOggOpus fifty;
    ASSERT_TRUE(fifty.ReadFileInfo(chain("opus", std::vector<double>(50, 0.5))));
    EXPECT_EQ(fifty.SampleCount(), 50 * 24000);

    TOggVorbis three;
    ASSERT_TRUE(three.ReadFileInfo(chain("vorbis", {0.3, 0.3, 0.3})));
    EXPECT_EQ(three.SampleCount(), 3 * 14400);
    // The three links last 0.9 seconds together, while a single one stays below the half second.
    EXPECT_GT(three.PlayTime(), 0.5);
}

TEST_F(FlacOpusInfo, FilesThatAreNotOpus) {
    TBytes vorbis = OggPage(ogFirstPage, 0, 1, 0, {VorbisIdentificationPacket(2, 44100, 128000)});
    TBytes cut = OpusFile(2, 48000, 0, 96000);
    // The first page is 28 bytes of page header and a 19-byte packet, so 40 bytes end inside
    // OpusHead, before the input rate.
    cut.resize(40);
    for (const TBytes& bytes : {TBytes{}, TBytes(1000, 'O'), vorbis, cut}) {
        TOggOpus info;
        EXPECT_FALSE(info.ReadFileInfo(Write(bytes)));
        EXPECT_FALSE(info.IsValid());
    }
    TOggOpus info;
    EXPECT_THROW(info.ReadFileInfo(Dir.Path("missing.opus")), EFOpenError);
}

TEST_F(FlacOpusInfo, CommentFieldsOfFlacOpusAndVorbis) {
    TVorbisCommentTag flac;
    ASSERT_TRUE(flac.ReadFileInfo(
        Write(FlacFile({44100,
                        2,
                        16,
                        1000,
                        {"title=First", "TITLE=Second", "Artist=A", "ALBUM=B", "DATE=2024", "TRACKNUMBER=7",
                         "GENRE=Jazz", "DESCRIPTION=described", "COMMENT=commented", "no equals", "=x"}}))));
    EXPECT_TRUE(flac.HasTag());
    // Field names match in any case and the first of two equal names wins. Lines without a name or
    // an equals sign are passed over without failing the read.
    EXPECT_EQ(flac.Title(), "First");
    EXPECT_EQ(flac.Artist(), "A");
    EXPECT_EQ(flac.Album(), "B");
    EXPECT_EQ(flac.Date(), "2024");
    EXPECT_EQ(flac.TrackNumber(), "7");
    EXPECT_EQ(flac.Genre(), "Jazz");
    // COMMENT wins although DESCRIPTION comes earlier in the block; the description serves only
    // when there is no comment, as the next case shows.
    EXPECT_EQ(flac.Comment(), "commented");

    TVorbisCommentTag described;
    ASSERT_TRUE(described.ReadFileInfo(Write(FlacFile({44100, 2, 16, 1000, {"DESCRIPTION=only this"}}))));
    EXPECT_EQ(described.Comment(), "only this");

    TVorbisCommentTag opus;
    ASSERT_TRUE(opus.ReadFileInfo(Write(OpusFile(2, 48000, 0, 96000))));
    EXPECT_EQ(opus.Artist(), "Someone");
    EXPECT_EQ(opus.Title(), "Opus song");

    TBytes comment{3, 'v', 'o', 'r', 'b', 'i', 's'};
    Append(comment, CommentBody({"GENRE=Rock"}));
    // A Vorbis comment packet ends with a framing bit after the same body that FLAC and Opus use.
    comment.push_back(1);
    TBytes ogg = OggPage(ogFirstPage, 0, 4, 0, {VorbisIdentificationPacket(2, 44100, 128000)});
    Append(ogg, OggPage(0, 0, 4, 1, {comment}));
    TVorbisCommentTag vorbis;
    ASSERT_TRUE(vorbis.ReadFileInfo(Write(ogg)));
    EXPECT_EQ(vorbis.Genre(), "Rock");

    // Without a comment block, or with a block cut short: the fields before the cut, if any.
    TVorbisCommentTag none;
    EXPECT_FALSE(none.ReadFileInfo(Write(FlacFile({44100, 2, 16, 1000, {}}))));
    EXPECT_FALSE(none.HasTag());
    EXPECT_EQ(none.Title(), "");
    const TBytes body = CommentBody({"TITLE=Kept", "ARTIST=Lost in the cut"});
    TVorbisCommentTag cut;
    // The last line still claims 22 bytes but only 19 are left, so it is dropped whole and the
    // result is false, while the title read before it stays.
    EXPECT_FALSE(cut.ReadComments(body.data(), body.size() - 3));
    EXPECT_EQ(cut.Title(), "Kept");
    EXPECT_EQ(cut.Artist(), "");
    // The lengths stop before the vendor length, inside it, and inside the vendor string, which
    // ends at byte 10.
    for (const size_t length : {0, 3, 9}) {
        TVorbisCommentTag shorter;
        EXPECT_FALSE(shorter.ReadComments(body.data(), length));
        EXPECT_FALSE(shorter.HasTag());
    }
    TVorbisCommentTag wav;
    EXPECT_FALSE(wav.ReadFileInfo(Write(TBytes(100, 'R'))));
    EXPECT_THROW(wav.ReadFileInfo(Dir.Path("missing.flac")), EFOpenError);
}

} // namespace
