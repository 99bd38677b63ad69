// What the FLAC and Opus outputs write, as the file list's readers see it: the information and the seven
// comment fields.
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/flac_out.h"
#include "codecs/opus_out.h"
#include "fileinfo/flac_file.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/vorbis_comment_tag.h"
#include "support/external_program.h"
#include "support/pcm_bytes.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

namespace {

using FlacOpusTags = VorbisTests::VorbisTest;

// These strings go to both encoders as they stand, and ExpectTags holds the same values without
// the field names, so the two lists must change together. The é takes two bytes in UTF-8 and shows
// that the text isn't narrowed on its way.
const std::vector<std::string> Tags{"TITLE=Title é",
                                    "ARTIST=Artist",
                                    "ALBUM=Album",
                                    "DATE=1999",
                                    "TRACKNUMBER=12",
                                    "GENRE=Jazz",
                                    "COMMENT=Made with Quillaphonetix"};

// One reader class serves both files, so it has to find the comments in FLAC metadata as well as
// in Ogg packets. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void ExpectTags(const std::string& Path) {
    TVorbisCommentTag tag;
    ASSERT_TRUE(tag.ReadFileInfo(Path));
    EXPECT_EQ(tag.Title(), "Title é");
    EXPECT_EQ(tag.Artist(), "Artist");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Date(), "1999");
    EXPECT_EQ(tag.TrackNumber(), "12");
    EXPECT_EQ(tag.Genre(), "Jazz");
    EXPECT_EQ(tag.Comment(), "Made with Quillaphonetix");
}

TEST_F(FlacOpusTags, TheListReadsWhatTheOutputsWrite) {
    TScratchDir dir;
    // 3.5 s of stereo at 44100 Hz; the fields follow a comment larger than an Ogg page, so the reader must
    // join the packet's pages.
    const std::vector<int16_t> samples = NoiseFrames(154350, 2, 2, 9000);
    // The entry is 7 + 100000 bytes, while an Ogg page holds at most 255 * 255 = 65025 bytes of
    // data. The seven fields are appended behind it, so they lie past the first page of the
    // comment packet.
    std::vector<std::string> comments{"LYRICS=" + std::string(100000, 'x')};
    comments.insert(comments.end(), Tags.begin(), Tags.end());

    auto* flacSource = new TPcmSource(&Owner, samples, 2, 44100);
    auto* flac = new TFLACOut(&Owner);
    flac->SetComments(comments);
    flac->SetFileName(dir.Path("a.flac"));
    ASSERT_TRUE(RunToEnd(*flac, *flacSource).Done);
    TFLACfile flacInfo;
    ASSERT_TRUE(flacInfo.ReadFileInfo(dir.Path("a.flac")));
    EXPECT_TRUE(flacInfo.IsValid());
    EXPECT_EQ(flacInfo.SampleRate(), 44100);
    EXPECT_EQ(flacInfo.ChannelCount(), 2);
    EXPECT_EQ(flacInfo.BitsPerSample(), 16);
    EXPECT_DOUBLE_EQ(flacInfo.PlayTime(), 3.5);
    // Noise compresses badly, so the rate stays near the raw 1411 kbit/s. The large comment alone
    // would come to about 229 kbit/s over 3.5 s, too little to pass this check.
    EXPECT_GT(flacInfo.AverageKbps(), 500);
    ExpectTags(dir.Path("a.flac"));

    auto* opusSource = new TPcmSource(&Owner, samples, 2, 44100);
    auto* opus = new TOpusOut(&Owner);
    opus->SetComments(comments);
    opus->SetBitrate(96);
    opus->SetBitrateMode(obmCBR);
    opus->SetFileName(dir.Path("a.opus"));
    ASSERT_TRUE(RunToEnd(*opus, *opusSource).Done);
    TOggOpus opusInfo;
    ASSERT_TRUE(opusInfo.ReadFileInfo(dir.Path("a.opus")));
    EXPECT_TRUE(opusInfo.IsValid());
    EXPECT_EQ(opusInfo.ChannelCount(), 2);
    // Opus decodes at 48000 Hz whatever it was given; 44100 is the input rate noted in its header.
    EXPECT_EQ(opusInfo.OriginalSampleRate(), 44100);
    // The length counts 48000 Hz samples, here about 168000, so the tolerance of 1 ms allows 48 of
    // them.
    EXPECT_NEAR(opusInfo.PlayTime(), 3.5, 0.001);
    ExpectTags(dir.Path("a.opus"));
}

// The tools' own files: their information and tags as the list shows them.
TEST_F(FlacOpusTags, TheListReadsWhatTheToolsWrite) {
    const std::string flac = FindProgram("flac");
    const std::string opusenc = FindProgram("opusenc");
    if (flac.empty() || opusenc.empty())
        GTEST_SKIP() << "flac or opus-tools are not installed";
    TScratchDir dir;
    const std::string wav = dir.Path("in.wav");
    // 88200 mono frames at 22050 Hz last exactly 4 s, the play time expected of both files.
    FlacOpusTests::WriteWav(wav, PcmBytes(NoiseFrames(88200, 1, 3, 5000)), 1, 22050, 16);
    // The lower-case "genre" is deliberate input: field names in Vorbis comments ignore case, and
    // Genre() below must still find the value.
    ASSERT_EQ(
        RunProgram({flac, "-s", "-T", "TITLE=From flac", "-T", "genre=Folk", "-o", dir.Path("t.flac"), wav}),
        0);
    ASSERT_EQ(RunProgram({opusenc, "--quiet", "--title", "From opusenc", "--artist", "Someone", wav,
                          dir.Path("t.opus")}),
              0);
    TFLACfile flacInfo;
    ASSERT_TRUE(flacInfo.ReadFileInfo(dir.Path("t.flac")));
    EXPECT_TRUE(flacInfo.IsValid());
    EXPECT_EQ(flacInfo.SampleRate(), 22050);
    EXPECT_EQ(flacInfo.ChannelCount(), 1);
    EXPECT_DOUBLE_EQ(flacInfo.PlayTime(), 4.0);
    TVorbisCommentTag flacTag;
    ASSERT_TRUE(flacTag.ReadFileInfo(dir.Path("t.flac")));
    EXPECT_EQ(flacTag.Title(), "From flac");
    EXPECT_EQ(flacTag.Genre(), "Folk");

    TOggOpus opusInfo;
    ASSERT_TRUE(opusInfo.ReadFileInfo(dir.Path("t.opus")));
    EXPECT_TRUE(opusInfo.IsValid());
    EXPECT_EQ(opusInfo.OriginalSampleRate(), 22050);
    EXPECT_EQ(opusInfo.ChannelCount(), 1);
    // Resampling from 22050 to 48000 Hz may round the length, hence a tolerance here and an exact
    // comparison for FLAC.
    EXPECT_NEAR(opusInfo.PlayTime(), 4.0, 0.001);
    TVorbisCommentTag opusTag;
    ASSERT_TRUE(opusTag.ReadFileInfo(dir.Path("t.opus")));
    EXPECT_EQ(opusTag.Title(), "From opusenc");
    EXPECT_EQ(opusTag.Artist(), "Someone");
}

} // namespace
