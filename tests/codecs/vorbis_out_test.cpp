/*
 * Runs the Vorbis encoder component on generated PCM and checks what it writes, what it refuses
 * and what state it is left in. Samples go from a source through TVorbisOut into memory or a file,
 * and the bytes are then examined as stream headers, as Ogg pages, or as sound decoded again by
 * TVorbisIn. Settings are made before a run starts, and several tests run the same encoder again
 * to show that nothing is carried over. The last tests make the codec libraries unavailable, which
 * affects the whole process, so their fixture loads them again afterwards.
 */
#include "vorbis_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/bindings/vorbisfile_library.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <cmath>

namespace {

using namespace VorbisTests;

// Stereo with a different tone on each side, so a swap of the channels shows.
std::vector<int16_t> TwoTones(int32_t Frames, int32_t Channels, int32_t Rate) {
    std::vector<int16_t> left = SineFrames(Frames, 1, Rate, 440, 12000);
    // Mono input gets the 440 Hz tone alone.
    if (Channels == 1)
        return left;
    const std::vector<int16_t> right = SineFrames(Frames, 1, Rate, 1250, 9000);
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < Frames; ++i) {
        samples.push_back(left[i]);
        samples.push_back(right[i]);
    }
    return samples;
}

// Takes one channel out of interleaved frames: in stereo, index 1 gives samples 1, 3, 5 and so on.
// The round trip uses it to compare the channels one at a time.
std::vector<int16_t> Channel(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Index) {
    std::vector<int16_t> result;
    for (size_t i = static_cast<size_t>(Index); i < Samples.size(); i += static_cast<size_t>(Channels))
        result.push_back(Samples[i]);
    return result;
}

using VorbisOutTest = VorbisTest;

TEST(VorbisBitRate, BitsPerSecondOfEveryValue) {
    // The automatic value maps to -1, not 0, so it cannot be mistaken for a rate.
    const std::vector<std::pair<TVorbisBitRate, int32_t>> table{
        {bbrAutoSelect, -1}, {bbr45, 45000},   {bbr48, 48000},   {bbr56, 56000},
        {bbr64, 64000},      {bbr80, 80000},   {bbr96, 96000},   {bbr112, 112000},
        {bbr128, 128000},    {bbr144, 144000}, {bbr160, 160000}, {bbr192, 192000},
        {bbr224, 224000},    {bbr256, 256000}, {bbr320, 320000}, {bbr499, 499000}};
    for (const auto& [value, bits] : table)
        EXPECT_EQ(BitrateOfVorbisBitRate(value), bits) << value;
}

TEST_F(VorbisOutTest, DefaultsAndFileMode) {
    // Other tests lean on these defaults without setting them: pages are expected to carry serial
    // 0, and a nominal rate left automatic means quality mode.
    auto* out = new TVorbisOut(&Owner);
    EXPECT_FLOAT_EQ(out->Compression(), 0.2f);
    EXPECT_TRUE(out->Comments().empty());
    EXPECT_EQ(out->DesiredNominalBitrate(), bbrAutoSelect);
    EXPECT_EQ(out->DesiredMaximumBitrate(), bbrAutoSelect);
    EXPECT_EQ(out->MinimumBitrate(), bbrAutoSelect);
    EXPECT_EQ(out->Serial(), 0);
    EXPECT_EQ(out->FileMode(), foRewrite);
    out->SetFileMode(foAppend);
    EXPECT_EQ(out->FileMode(), foAppend);
}

enum TBitrateProperty { bpNominal, bpMaximum, bpMinimum };

// The steps are applied in the order listed, and each setter acts on what the earlier ones left
// behind. The last three fields are the state expected after the final step.
struct TSetterCase {
    const char* Name;
    std::vector<std::pair<TBitrateProperty, TVorbisBitRate>> Steps;
    TVorbisBitRate Nominal, Maximum, Minimum;
};

TEST_F(VorbisOutTest, BitrateSettersKeepMinimumNominalMaximumInOrder) {
    // The rule is minimum <= nominal <= maximum among the values that are set. A maximum or
    // minimum that breaks it is ignored, while a new nominal moves its neighbours. In the case
    // that lowers the minimum, nominal 128 pulls the maximum to 128, the minimum becomes 96, then
    // nominal 64 takes the minimum down to 64 and leaves the maximum at 128.
    const std::vector<TSetterCase> cases{
        {"maximum in quality mode is ignored",
         {{bpMaximum, bbr192}},
         bbrAutoSelect,
         bbrAutoSelect,
         bbrAutoSelect},
        {"minimum in quality mode is ignored",
         {{bpMinimum, bbr64}},
         bbrAutoSelect,
         bbrAutoSelect,
         bbrAutoSelect},
        {"nominal alone pulls the maximum up", {{bpNominal, bbr128}}, bbr128, bbr128, bbrAutoSelect},
        {"all three", {{bpNominal, bbr128}, {bpMaximum, bbr192}, {bpMinimum, bbr64}}, bbr128, bbr192, bbr64},
        {"maximum below nominal is ignored",
         {{bpNominal, bbr128}, {bpMaximum, bbr96}},
         bbr128,
         bbr128,
         bbrAutoSelect},
        {"maximum back to automatic",
         {{bpNominal, bbr128}, {bpMaximum, bbrAutoSelect}},
         bbr128,
         bbrAutoSelect,
         bbrAutoSelect},
        {"minimum above nominal is ignored",
         {{bpNominal, bbr128}, {bpMinimum, bbr160}},
         bbr128,
         bbr128,
         bbrAutoSelect},
        {"nominal below the minimum lowers it",
         {{bpNominal, bbr128}, {bpMinimum, bbr96}, {bpNominal, bbr64}},
         bbr64,
         bbr128,
         bbr64},
        {"nominal above the maximum raises it",
         {{bpNominal, bbr128}, {bpMaximum, bbr160}, {bpNominal, bbr192}},
         bbr192,
         bbr192,
         bbrAutoSelect},
        {"automatic nominal clears maximum and minimum",
         {{bpNominal, bbr128}, {bpMaximum, bbr192}, {bpMinimum, bbr64}, {bpNominal, bbrAutoSelect}},
         bbrAutoSelect,
         bbrAutoSelect,
         bbrAutoSelect},
    };
    for (const TSetterCase& c : cases) {
        // A new encoder for each case, without an owner, so no limits carry over from the case
        // before. Nothing is encoded here.
        TVorbisOut out(nullptr);
        for (const auto& [property, value] : c.Steps) {
            if (property == bpNominal)
                out.SetDesiredNominalBitrate(value);
            else if (property == bpMaximum)
                out.SetDesiredMaximumBitrate(value);
            else
                out.SetMinimumBitrate(value);
        }
        EXPECT_EQ(out.DesiredNominalBitrate(), c.Nominal) << c.Name;
        EXPECT_EQ(out.DesiredMaximumBitrate(), c.Maximum) << c.Name;
        EXPECT_EQ(out.MinimumBitrate(), c.Minimum) << c.Name;
    }
}

// One signal, the way the source hands it out, and the bit rate settings. The expected header
// rates at the end are compared only when a nominal rate is set, so the quality cases leave them
// at 0.
struct TRoundTripCase {
    const char* Name;
    int32_t Channels;
    int32_t Rate;
    int32_t Frames;
    int32_t PieceSize; // bytes per ReadData of the source; not always a whole frame
    TVorbisBitRate Nominal, Maximum, Minimum;
    // What the stream's header says in managed mode.
    long Upper = 0, NominalBits = 0, Lower = 0;
};

// GoogleTest finds this by its name and prints the case's name in messages in place of the raw
// bytes of the struct.
void PrintTo(const TRoundTripCase& Case, std::ostream* Os) {
    *Os << Case.Name;
}

class VorbisRoundTrip : public VorbisTest, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(VorbisRoundTrip, DecodesBackToTheSameSignal) {
    const TRoundTripCase& c = GetParam();
    const std::vector<int16_t> samples = TwoTones(c.Frames, c.Channels, c.Rate);
    auto* source = new TPcmSource(&Owner, samples, c.Channels, c.Rate);
    source->PieceSize = c.PieceSize;
    auto* out = new TVorbisOut(&Owner);
    // The nominal rate has to come first: while it is automatic, the setters for maximum and
    // minimum ignore what they are given.
    out->SetDesiredNominalBitrate(c.Nominal);
    out->SetDesiredMaximumBitrate(c.Maximum);
    out->SetMinimumBitrate(c.Minimum);
    const std::vector<uint8_t> bytes = EncodeToMemory(*out, *source);

    // In quality mode no rates were asked for, so there is nothing to hold the header against.
    if (c.Nominal != bbrAutoSelect) {
        const TStreamInfo info = StreamInfo(bytes);
        EXPECT_EQ(info.BitrateUpper, c.Upper);
        EXPECT_EQ(info.BitrateNominal, c.NominalBits);
        EXPECT_EQ(info.BitrateLower, c.Lower);
    }

    auto* reader = new TVorbisIn(&Owner);
    const auto stream = MemoryStreamOf(bytes);
    reader->AssignInputStream(stream.get());
    EXPECT_EQ(reader->Channels(), c.Channels);
    EXPECT_EQ(reader->SampleRate(), c.Rate);
    EXPECT_EQ(reader->BitsPerSample(), 16);
    // nearbyint rounds a half to the even neighbour in the default rounding mode: 33075 frames at
    // 22050 Hz are 1.5 s and give 2, and 2.5 s would give 2 as well.
    EXPECT_EQ(reader->DurationSeconds(),
              static_cast<int32_t>(std::nearbyint(static_cast<double>(c.Frames) / c.Rate)));
    const std::vector<int16_t> decoded = DecodeAll(*reader);
    // Size counts bytes of decoded 16-bit PCM: 88200 stereo frames are 352800.
    EXPECT_EQ(reader->Size(), c.Frames * 2 * c.Channels);
    // The length must match to the sample, with no padding left at either end. This stops the test
    // on a mismatch, since the comparison below needs signals that line up.
    ASSERT_EQ(decoded.size(), samples.size());
    // Vorbis is lossy, so the samples are correlated, not compared for equality. With a different
    // tone on each side, swapped channels would correlate close to 0.
    for (int32_t channel = 0; channel < c.Channels; ++channel)
        EXPECT_GT(Correlation(Channel(decoded, c.Channels, channel), Channel(samples, c.Channels, channel)),
                  0.99)
            << "channel " << channel;
}

// The piece sizes matter as much as the modes. 4095 bytes cut a two-byte mono sample in half, and
// 1001 is one byte more than 250 stereo frames, so the encoder has to keep the odd bytes for the
// next read. In ManagedNominalOnly the maximum is set back to automatic, and the header still
// gives 128000 for all three rates.
INSTANTIATE_TEST_SUITE_P(Modes, VorbisRoundTrip,
                         ::testing::Values(TRoundTripCase{"QualityStereo", 2, 44100, 88200, 65536,
                                                          bbrAutoSelect, bbrAutoSelect, bbrAutoSelect},
                                           // 1.5 s: the duration takes the even neighbour.
                                           TRoundTripCase{"QualityMonoOddPieces", 1, 22050, 33075, 4095,
                                                          bbrAutoSelect, bbrAutoSelect, bbrAutoSelect},
                                           TRoundTripCase{"QualityStereoPiecesInsideFrames", 2, 44100, 44100,
                                                          1001, bbrAutoSelect, bbrAutoSelect, bbrAutoSelect},
                                           TRoundTripCase{"ManagedNominalOnly", 2, 44100, 88200, 65536,
                                                          bbr128, bbrAutoSelect, bbrAutoSelect, 128000,
                                                          128000, 128000},
                                           TRoundTripCase{"ManagedRange", 2, 44100, 88200, 65536, bbr128,
                                                          bbr192, bbr64, 192000, 128000, 64000}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(VorbisOutTest, CompressionReachesTheEncoder) {
    // Noise is hard to compress, so the quality setting shows clearly in the size. Both runs get
    // the same samples, which leaves the quality as the one difference between them.
    const std::vector<int16_t> noise = NoiseFrames(44100, 2, 7, 8000);
    std::vector<size_t> sizes;
    for (const float quality : {0.0f, 1.0f}) {
        auto* source = new TPcmSource(&Owner, noise, 2, 44100);
        auto* out = new TVorbisOut(&Owner);
        out->SetCompression(quality);
        sizes.push_back(EncodeToMemory(*out, *source).size());
    }
    // A higher Compression value means better quality and a larger stream, not a smaller one.
    EXPECT_GT(sizes[1], 2 * sizes[0]);
}

TEST_F(VorbisOutTest, CommentsRoundTripEachWithItsOwnValueAndAreClearedAfterTheRun) {
    // The awkward forms are all here: a name used twice, a line without an equals sign, an empty
    // value, and a value with an equals sign of its own. They must come back unchanged and in this
    // order.
    const std::vector<std::string> lines{
        "TITLE=Song", "ARTIST=First", "ARTIST=Second", "Made with Quillaphonetix", "EMPTY=", "EQUATION=a=b"};
    auto* source = new TPcmSource(&Owner, SineFrames(4410, 2, 44100, 440), 2, 44100);
    auto* out = new TVorbisOut(&Owner);
    out->SetComments(lines);
    const std::vector<uint8_t> bytes = EncodeToMemory(*out, *source);
    EXPECT_EQ(StreamInfo(bytes).Comments, lines);
    EXPECT_TRUE(out->Comments().empty());

    // Comments hands out the encoder's own list, so a line can be added in place. The second run
    // must show this line alone, with none of the six from the first.
    out->Comments().push_back("TITLE=Next");
    EXPECT_EQ(StreamInfo(EncodeToMemory(*out, *source)).Comments, std::vector<std::string>{"TITLE=Next"});
}

// Headers on pages of their own, then the audio; one serial throughout; only the last page ends the stream.
void ExpectStreamLayout(const std::vector<uint8_t>& Bytes, uint32_t Serial, size_t From = 0) {
    const std::vector<TOggPage> pages = OggPages(Bytes, From);
    // The least a complete stream can have here: the identification page, at least one page for
    // the other headers, and a last page.
    ASSERT_GE(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Serial, Serial) << "page " << i;
        // Numbering starts at 0 for the stream, even when it follows other bytes in the file.
        EXPECT_EQ(pages[i].Sequence, i);
        EXPECT_EQ((pages[i].HeaderType & pfFirst) != 0, i == 0) << "page " << i;
        EXPECT_EQ((pages[i].HeaderType & pfLast) != 0, i + 1 == pages.size()) << "page " << i;
    }
    EXPECT_EQ(pages[0].Granule, 0);
    EXPECT_EQ(pages[1].Granule, 0); // comment and codebooks, flushed before any audio
}

TEST_F(VorbisOutTest, SerialIsInEveryPage) {
    // The serial is a signed property but an unsigned field in the page: -2 has to appear as
    // 0xFFFFFFFE, hence the cast below.
    for (const int32_t serial : {0x12345678, -2}) {
        auto* source = new TPcmSource(&Owner, TwoTones(200000, 2, 44100), 2, 44100);
        auto* out = new TVorbisOut(&Owner);
        out->SetSerial(serial);
        const std::vector<uint8_t> bytes = EncodeToMemory(*out, *source);
        ExpectStreamLayout(bytes, static_cast<uint32_t>(serial));
        // Makes sure that the audio was long enough to fill several pages, so that the serial is
        // checked well past the headers.
        EXPECT_GT(OggPages(bytes).size(), 5u);
    }
}

TEST_F(VorbisOutTest, TwoRunsOfAWorkerThatNeverSuspendsGiveTheSameDefaultSerial) {
    auto* source = new TPcmSource(&Owner, TwoTones(20000, 2, 44100), 2, 44100);
    auto* out = new TVorbisOut(&Owner);
    // The worker stays awake between the runs, so anything it kept from the first could leak into
    // the second. Equal bytes show that the second run starts afresh, page numbers included.
    out->SetSuspendWhenIdle(false);
    const std::vector<uint8_t> first = EncodeToMemory(*out, *source);
    const std::vector<uint8_t> second = EncodeToMemory(*out, *source);
    ExpectStreamLayout(first, 0);
    ExpectStreamLayout(second, 0);
    EXPECT_EQ(first, second);
}

TEST_F(VorbisOutTest, InputWithoutDataGivesHeaderPagesAndTheEndOfStreamPage) {
    // The source has no bytes to give, yet it must still be begun and ended exactly once.
    auto* source = new TPatternSource(&Owner, 0, 4096);
    auto* out = new TVorbisOut(&Owner);
    const std::vector<uint8_t> bytes = EncodeToMemory(*out, *source);
    ExpectStreamLayout(bytes, 0);
    EXPECT_EQ(source->Begins, 1);
    EXPECT_EQ(source->Ends, 1);

    auto* reader = new TVorbisIn(&Owner);
    const auto stream = MemoryStreamOf(bytes);
    reader->AssignInputStream(stream.get());
    EXPECT_EQ(reader->Channels(), 2);
    // A stream without audio opens normally and gives its channel count; decoding ends at once
    // with no samples and no error.
    EXPECT_TRUE(DecodeAll(*reader).empty());
    EXPECT_EQ(reader->Size(), 0);
}

TEST_F(VorbisOutTest, AppendingKeepsTheDestinationsBytes) {
    TScratchDir dir;
    // These bytes are not Ogg data. Appending must leave them alone whatever they are, and the new
    // stream starts right after them, at offset 1000.
    const std::vector<uint8_t> old(1000, 0xA5);
    const std::string existing = dir.Write("existing.ogg", old);
    auto* source = new TPcmSource(&Owner, TwoTones(30000, 2, 44100), 2, 44100);
    auto* out = new TVorbisOut(&Owner);
    out->SetFileMode(foAppend);

    out->SetFileName(existing);
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    const std::vector<uint8_t> appended = FileBytes(existing);
    ASSERT_GT(appended.size(), old.size());
    EXPECT_TRUE(std::equal(old.begin(), old.end(), appended.begin()));
    ExpectStreamLayout(appended, 0, old.size());
    // The appended part serves as the reference for the three runs that follow. They can be
    // compared byte for byte because source, settings and serial stay the same.
    const std::vector<uint8_t> stream(appended.begin() + static_cast<std::ptrdiff_t>(old.size()),
                                      appended.end());

    // No file yet: appending creates it.
    out->SetFileName(dir.Path("new.ogg"));
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    EXPECT_EQ(FileBytes(dir.Path("new.ogg")), stream);

    // An assigned stream positioned at its start is appended to as well.
    const auto memory = MemoryStreamOf(old);
    // The file name is still set at this point, and the assigned stream takes the output all the
    // same. That is why the stream is taken away again before the next run to a file.
    out->AssignOutputStream(memory.get());
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    std::vector<uint8_t> expected = old;
    expected.insert(expected.end(), stream.begin(), stream.end());
    EXPECT_EQ(std::vector<uint8_t>(memory->Memory(), memory->Memory() + memory->Size()), expected);

    // Rewriting replaces the file.
    out->AssignOutputStream(nullptr);
    out->SetFileMode(foRewrite);
    out->SetFileName(existing);
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    // The file held 1000 old bytes and a stream before this run. Equality with the stream alone
    // shows that both were replaced.
    EXPECT_EQ(FileBytes(existing), stream);
}

// Each case breaks one condition for a start. Message is the beginning of the expected error, so a
// case can leave out the part that depends on the scratch folder's path.
struct TRefusalCase {
    const char* Name;
    int32_t Bits, Channels, Rate;
    float Compression;
    TVorbisBitRate Nominal;
    const char* FileName; // "" for a stream; otherwise a name in the scratch folder (null: none)
    std::string Message;
};

TEST_F(VorbisOutTest, RefusedStartsReportTheReasonAndReleaseEverything) {
    // The rate is stored signed but reported unsigned: -294967296 is 4000000000 - 2^32, so the
    // message speaks of 4000000000 Hz. For bbr499 the message gives 499000 as both limits although
    // only the nominal rate was set.
    const std::vector<TRefusalCase> cases{
        {"no file name", 16, 2, 44100, 0.2f, bbrAutoSelect, nullptr, "File name is not assigned."},
        {"folder missing", 16, 2, 44100, 0.2f, bbrAutoSelect, "missing/out.ogg", "Cannot create file"},
        {"8-bit input", 8, 2, 44100, 0.2f, bbrAutoSelect, "",
         "The Ogg Vorbis encoder takes 16-bit samples in one to eight channels; the input has 8-bit samples "
         "in "
         "2 channels"},
        {"8-bit input for a file", 8, 2, 44100, 0.2f, bbrAutoSelect, "refused.ogg",
         "The Ogg Vorbis encoder takes 16-bit samples"},
        {"bit rate out of reach for a file", 16, 1, 8000, 0.2f, bbr499, "unreachable.ogg",
         "The Ogg Vorbis encoder cannot be set up"},
        {"nine channels", 16, 9, 44100, 0.2f, bbrAutoSelect, "",
         "The Ogg Vorbis encoder takes 16-bit samples in one to eight channels; the input has 16-bit samples "
         "in 9 channels"},
        {"a rate beyond a signed number", 16, 2, -294967296, 0.2f, bbrAutoSelect, "",
         "The Ogg Vorbis encoder cannot be set up for quality 0.20 at 4000000000 Hz in 2 channels"},
        {"quality out of range", 16, 2, 44100, -1.0f, bbrAutoSelect, "",
         "The Ogg Vorbis encoder cannot be set up for quality -1.00 at 44100 Hz in 2 channels"},
        {"bit rate out of reach", 16, 1, 8000, 0.2f, bbr499, "",
         "The Ogg Vorbis encoder cannot be set up for 499000 bit/s (from 499000 to 499000 bit/s) at 8000 Hz "
         "in 1 "
         "channel"},
    };
    TScratchDir dir;
    for (const TRefusalCase& c : cases) {
        auto* source = new TPatternSource(&Owner, 40000, 4096);
        source->Bits = c.Bits;
        source->ChannelCount = c.Channels;
        source->Rate = c.Rate;
        auto* out = new TVorbisOut(&Owner);
        out->SetCompression(c.Compression);
        out->SetDesiredNominalBitrate(c.Nominal);
        out->Comments().push_back("TITLE=x");
        TMemoryStream stream;
        // The three ways to name a destination: null assigns nothing, an empty name assigns the
        // memory stream, and any other name is a file in the scratch folder.
        if (c.FileName == nullptr)
            ;
        else if (*c.FileName == 0)
            out->AssignOutputStream(&stream);
        else
            out->SetFileName(dir.Path(c.FileName));
        const TRunResult run = RunToEnd(*out, *source);
        EXPECT_FALSE(run.Done) << c.Name;
        EXPECT_EQ(run.Error.substr(0, c.Message.size()), c.Message) << c.Name;
        EXPECT_EQ(out->OutputStatus(), osIdle) << c.Name;
        // Holds whether the refusal came before the source was begun or after: what was begun has
        // to be ended. A lone Begin would leave the source open.
        EXPECT_EQ(source->Begins.load(), source->Ends.load()) << c.Name;
        EXPECT_EQ(stream.Size(), 0) << c.Name;
        // A refused start leaves no file behind.
        if (c.FileName != nullptr && *c.FileName != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.Path(c.FileName))) << c.Name;
        }

        // Nothing of the refused start is left behind: the next start with sound settings runs.
        source->Bits = 16;
        source->ChannelCount = 2;
        source->Rate = 44100;
        out->SetCompression(0.2f);
        out->SetDesiredNominalBitrate(bbrAutoSelect);
        out->AssignOutputStream(&stream);
        EXPECT_TRUE(RunToEnd(*out, *source).Done) << c.Name;
        // TITLE=x was added before the refused start. Its absence here shows that a refused start
        // clears the comments just as a finished run does.
        EXPECT_TRUE(StreamInfo({stream.Memory(), stream.Memory() + stream.Size()}).Comments.empty())
            << c.Name;
    }
}

TEST_F(VorbisOutTest, StopEndsTheRunWithoutTheEndOfStreamPage) {
    auto* out = new TVorbisOut(&Owner);
    TMemoryStream stream;
    ExpectStopEndsTheRun(Owner, *out, stream);
    const std::vector<TOggPage> pages = OggPages({stream.Memory(), stream.Memory() + stream.Size()});
    // Some pages must have been written before the stop. Otherwise there would be no last page to
    // look at, and back() on an empty list is undefined.
    ASSERT_FALSE(pages.empty());
    // A finished run sets this flag on its last page, so its absence lets a reader tell a stopped
    // stream from a complete one.
    EXPECT_EQ(pages.back().HeaderType & pfLast, 0);
}

// Restores the start-up libraries under their real names.
class VorbisLibraries : public VorbisTest {
protected:
    // Runs after the test body even when an assertion has failed. The names are global, so all
    // four are put back before the libraries are loaded again; tests that run later in the same
    // process need them.
    void TearDown() override {
        ogg::LibraryFileName = "libogg.so.0";
        Codec::LibraryFileName = "libvorbis.so.0";
        VorbisFile::LibraryFileName = "libvorbisfile.so.3";
        VorbisEnc::LibraryFileName = "libvorbisenc.so.2";
        LoadCodecLibraries();
    }
};

struct TMissingCase {
    // Pairs the name a library is loaded by with the function that loads it. Both must belong to
    // the same library, or the wrong one would go missing.
    std::vector<std::pair<std::string*, void (*)()>> Missing;
    const char* Message;
};

TEST_F(VorbisLibraries, BothComponentsRefuseToBeMadeWithoutAnyOfTheFour) {
    // The messages use fixed .dll names, whatever file name was tried. In the last case two
    // libraries are missing and Codec is taken away first, yet ogg is the one reported: the
    // components check in an order of their own.
    const std::vector<TMissingCase> cases{
        {{{&ogg::LibraryFileName, ogg::LoadLibrary}}, "ogg.dll library could not be loaded."},
        {{{&Codec::LibraryFileName, Codec::LoadLibrary}}, "vorbis.dll library could not be loaded."},
        {{{&VorbisFile::LibraryFileName, VorbisFile::LoadLibrary}},
         "vorbisfile.dll library could not be loaded."},
        {{{&VorbisEnc::LibraryFileName, VorbisEnc::LoadLibrary}},
         "vorbisenc.dll library could not be loaded."},
        {{{&Codec::LibraryFileName, Codec::LoadLibrary}, {&ogg::LibraryFileName, ogg::LoadLibrary}},
         "ogg.dll library could not be loaded."},
    };
    for (const TMissingCase& c : cases) {
        for (const auto& [name, load] : c.Missing)
            LoadAsMissing(*name, load);
        // Reader and encoder are both tried while the same libraries are missing, and each must
        // refuse with the same message, even for a library that only the other one's work would
        // seem to need.
        for (const bool reader : {true, false}) {
            // Stays empty if the constructor does not throw, and the comparison below then fails.
            std::string message;
            try {
                if (reader)
                    TVorbisIn in(&Owner);
                else
                    TVorbisOut out(&Owner);
            } catch (const EAudioException& E) {
                message = E.Message();
            }
            EXPECT_EQ(message, c.Message) << (reader ? "TVorbisIn" : "TVorbisOut");
        }
        // A component whose constructor threw must not stay in its owner's list, where the owner
        // would later meet an object that no longer exists.
        EXPECT_TRUE(Owner.Components().empty());
        // Loads the libraries again before the next case, which expects its own ones to be the
        // only ones missing.
        LoadCodecLibraries();
    }
}

} // namespace
