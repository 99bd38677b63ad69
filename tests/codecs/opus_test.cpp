/*
 * Runs the Opus writer and reader against each other, against the command-line opus-tools, and
 * against damaged, chained and refused input. The usual path is generated PCM into TOpusOut, its
 * bytes in memory or in a scratch file, then TOpusIn. Lengths are compared by count and signals by
 * correlation for each channel, because a lossy codec does not give back equal samples. Components
 * belong to the fixture's Owner and the decoded streams to its Streams, so a reader can still be
 * questioned after its decode. The library tests change state shared by the whole program and have
 * to restore it before another test runs.
 */
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/bindings/opusenc_library.h"
#include "codecs/bindings/opusfile_library.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "support/external_program.h"
#include "support/pcm_bytes.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using namespace FlacOpusTests;
using VorbisTests::Correlation;
using VorbisTests::EncodeToMemory;
using VorbisTests::MemoryStreamOf;
using VorbisTests::OggPages;
using VorbisTests::TOggPage;

// A different tone in every channel, so that a channel in the wrong place shows; the fourth, where the
// low-frequency channel of 5.1 and 7.1 stands, gets a low tone.
std::vector<int16_t> Tones(int32_t Frames, int32_t Channels, int32_t Rate) {
    std::vector<int16_t> samples(static_cast<size_t>(Frames) * Channels);
    for (int32_t c = 0; c < Channels; ++c) {
        // Channel 0 gets 300 Hz, channel 1 470 Hz, channel 2 640 Hz and channel 3 70 Hz; channel 4
        // goes on at 980 Hz. The pitch is in Hz, so the same call at another rate gives the same
        // sound with another number of samples.
        const std::vector<int16_t> tone = SineFrames(Frames, 1, Rate, c == 3 ? 70 : 300 + 170 * c, 9000);
        for (int32_t i = 0; i < Frames; ++i)
            samples[static_cast<size_t>(i) * Channels + c] = tone[static_cast<size_t>(i)];
    }
    return samples;
}

// Picks one channel out of interleaved samples by starting at Index and stepping a whole frame:
// with six channels, index 2 takes samples 2, 8, 14 and so on. Channels must be above zero, or the
// loop would not advance.
std::vector<int16_t> Channel(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Index) {
    std::vector<int16_t> result;
    for (size_t i = static_cast<size_t>(Index); i < Samples.size(); i += static_cast<size_t>(Channels))
        result.push_back(Samples[i]);
    return result;
}

// Every channel of A carries the same signal as the same channel of B, and no other.
void ExpectSameChannels(const std::vector<int16_t>& A, const std::vector<int16_t>& B, int32_t Channels) {
    // Correlation looks at the common length only, so a decode that is too short can still pass
    // here; callers check the length themselves.
    for (int32_t c = 0; c < Channels; ++c) {
        EXPECT_GT(Correlation(Channel(A, Channels, c), Channel(B, Channels, c)), 0.95) << "channel " << c;
        // The neighbour stands in for the other channels, and the last one wraps round to channel
        // 0. Mono has no neighbour: (0 + 1) % 1 is channel 0 again, which would be compared with
        // itself and fail.
        if (Channels > 1) {
            EXPECT_LT(
                std::abs(Correlation(Channel(A, Channels, c), Channel(B, Channels, (c + 1) % Channels))), 0.3)
                << "channel " << c;
        }
    }
}

class OpusTest : public VorbisTests::VorbisTest {
protected:
    // Decodes Bytes in one run through a new reader. The reader stays with Owner and its stream
    // with Streams, so the pointer handed back through Reader can be asked for rate, channels and
    // damage after the return.
    std::vector<int16_t> Decode(const std::vector<uint8_t>& Bytes, TOpusIn** Reader = nullptr) {
        auto* reader = new TOpusIn(&Owner);
        Streams.push_back(MemoryStreamOf(Bytes));
        reader->AssignInputStream(Streams.back().get());
        if (Reader != nullptr)
            *Reader = reader;
        // 5001 is odd, so the request is no whole number of 16-bit samples, let alone of frames.
        return DecodeSamples(*reader, 5001);
    }

    TScratchDir Dir;
    // Held through pointers, so that a stream keeps its address while the vector grows; a reader
    // refers to it by that address.
    std::vector<std::unique_ptr<TMemoryStream>> Streams;
};

// One shape of input: Frames counts sample frames at Rate, not at the 48000 Hz that come out, and
// PieceSize is handed to the source.
struct TRoundTripCase {
    const char* Name;
    int32_t Channels, Rate, Frames, PieceSize;
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const TRoundTripCase& Case, std::ostream* Os) {
    *Os << Case.Name;
}

class OpusRoundTrip : public OpusTest, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(OpusRoundTrip, DecodesAt48000HzToTheSameSignalInTheSameChannels) {
    const TRoundTripCase& c = GetParam();
    const std::vector<int16_t> samples = Tones(c.Frames, c.Channels, c.Rate);
    auto* source = new TPcmSource(&Owner, samples, c.Channels, c.Rate);
    source->PieceSize = c.PieceSize;
    auto* out = new TOpusOut(&Owner);
    TOpusIn* reader = nullptr;
    const std::vector<int16_t> decoded = Decode(EncodeToMemory(*out, *source), &reader);
    EXPECT_EQ(reader->SampleRate(), 48000);
    EXPECT_EQ(reader->Channels(), c.Channels);
    EXPECT_EQ(reader->BitsPerSample(), 16);
    // The encoder's delay is taken off again: the length is the source's, at 48000 Hz.
    const auto frames = static_cast<int64_t>(std::llround(static_cast<double>(c.Frames) * 48000 / c.Rate));
    EXPECT_NEAR(static_cast<double>(decoded.size()) / c.Channels, static_cast<double>(frames), 2);
    // Samples at different rates cannot be compared index by index, so a resampled decode is held
    // against the same tones generated afresh at 48000 Hz.
    if (c.Rate == 48000)
        ExpectSameChannels(decoded, samples, c.Channels);
    else
        ExpectSameChannels(decoded, Tones(static_cast<int32_t>(frames), c.Channels, 48000), c.Channels);
}

// The odd sizes aim at the joins: a piece of 4095 splits a two-byte mono sample, and 1001 is no
// multiple of the four bytes of a stereo frame. 30011 frames are no multiple of 120, the shortest
// Opus frame at 48000 Hz, so the end has to be trimmed to match. Six and eight channels test the
// surround layouts.
INSTANTIATE_TEST_SUITE_P(Shapes, OpusRoundTrip,
                         ::testing::Values(TRoundTripCase{"Stereo48000", 2, 48000, 96000, 65536},
                                           TRoundTripCase{"Stereo44100Resampled", 2, 44100, 88200, 65536},
                                           TRoundTripCase{"MonoOddPieces", 1, 48000, 30011, 4095},
                                           TRoundTripCase{"StereoPiecesInsideFrames", 2, 48000, 40000, 1001},
                                           TRoundTripCase{"SixChannels", 6, 48000, 48000, 65536},
                                           TRoundTripCase{"EightChannels", 8, 48000, 24000, 65536}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OpusTest, BitrateAndModeReachTheEncoderAndValuesOutOfRangeAreIgnored) {
    auto* out = new TOpusOut(&Owner);
    EXPECT_EQ(out->Bitrate(), 128);
    EXPECT_EQ(out->BitrateMode(), obmVBR);
    // 5 and 511 lie one step outside the 6 and 510 used further down. The setting must stay at
    // 128, so a wrong value is dropped and not moved to the nearest limit.
    for (const int32_t wrong : {5, 511})
        out->SetBitrate(wrong);
    out->SetBitrateMode(static_cast<TOpusBitrateMode>(3));
    EXPECT_EQ(out->Bitrate(), 128);
    EXPECT_EQ(out->BitrateMode(), obmVBR);

    // Five seconds of noise: each mode near its bitrate, CBR exactly on it.
    const std::vector<int16_t> noise = NoiseFrames(5 * 48000, 2, 3, 8000);
    struct TCase {
        int32_t Kbps;
        TOpusBitrateMode Mode;
        double Tolerance;
    };
    // The lowest and highest bitrates are in the list, which shows that both limits are accepted.
    // The same writer does all six runs, so each run must take up the settings made just before
    // it.
    for (const TCase& c : {TCase{32, obmCBR, 0.03}, TCase{256, obmCBR, 0.03}, TCase{64, obmCVBR, 0.15},
                           TCase{128, obmVBR, 0.35}, TCase{6, obmVBR, 0.6}, TCase{510, obmVBR, 0.35}}) {
        SCOPED_TRACE(std::to_string(c.Kbps) + " kbit/s mode " + std::to_string(c.Mode));
        out->SetBitrate(c.Kbps);
        out->SetBitrateMode(c.Mode);
        auto* source = new TPcmSource(&Owner, noise, 2, 48000);
        // Bytes to kbit/s over five seconds: 20000 bytes * 8 / 5 / 1000 = 32. The size includes
        // the Ogg pages and headers, not just the audio packets.
        const double kbps = static_cast<double>(EncodeToMemory(*out, *source).size()) * 8 / 5 / 1000;
        // The fixed 2 kbit/s leaves room for the container, which weighs most at low rates: at 32
        // kbit/s CBR the margin is 32 * 0.03 + 2 = 2.96, at 6 kbit/s VBR 6 * 0.6 + 2 = 5.6.
        EXPECT_NEAR(kbps, c.Kbps, c.Kbps * c.Tolerance + 2);
    }
}

TEST_F(OpusTest, SameSerialGivesTheSameBytesAndAnInputWithoutDataAValidStream) {
    auto* source = new TPcmSource(&Owner, Tones(20000, 2, 48000), 2, 48000);
    auto* out = new TOpusOut(&Owner);
    out->SetSerial(1234);
    const std::vector<uint8_t> first = EncodeToMemory(*out, *source);
    out->SetSerial(1234);
    EXPECT_EQ(EncodeToMemory(*out, *source), first);
    // An Ogg page header keeps the serial at bytes 14 to 17, lowest byte first. 1234 is 0x04D2, so
    // byte 14 is 210 and byte 15 is 4: 210 + 4 * 256 = 1234.
    EXPECT_EQ(first[14] | first[15] << 8, 1234);

    // The library cannot end a stream without audio: it gets one silent sample.
    auto* empty = new TPatternSource(&Owner, 0, 4096);
    TOpusIn* reader = nullptr;
    const std::vector<int16_t> silence = Decode(EncodeToMemory(*out, *empty), &reader);
    // Four samples are two stereo frames, the same rounding room as in the round trip. The values
    // may be off by one because the silence has been through a lossy codec.
    EXPECT_LE(silence.size(), 4u);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](int16_t S) { return std::abs(S) <= 1; }));
    EXPECT_EQ(reader->Channels(), 2);
    // A source that gives no data must still have each begun reading ended.
    EXPECT_EQ(empty->Begins.load(), empty->Ends.load());
}

TEST_F(OpusTest, SampleRangesAndLoop) {
    const std::vector<int16_t> samples = Tones(96000, 2, 48000);
    auto* source = new TPcmSource(&Owner, samples, 2, 48000);
    auto* out = new TOpusOut(&Owner);
    const std::string path = Dir.Path("range.opus");
    out->SetFileName(path);
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    // The whole decode is the reference for the ranges, so that only the seeking is tested and not
    // the loss in the encoder.
    const std::vector<int16_t> whole = Decode(FileBytes(path));
    for (const auto& [start, end] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 960}, {30000, 50001}, {95000, -1}}) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(end));
        auto* reader = new TOpusIn(&Owner);
        reader->SetFileName(path);
        reader->SetStartSample(start);
        reader->SetEndSample(end);
        const std::vector<int16_t> part = DecodeSamples(*reader, 3001);
        const std::vector<int16_t> expected(whole.begin() + 2 * start,
                                            end == -1 ? whole.end() : whole.begin() + 2 * end);
        ASSERT_EQ(part.size(), expected.size());
        // Correlation and not equality, since a decoder that starts in the middle lacks the
        // history that the whole decode had at that point.
        EXPECT_GT(Correlation(part, expected), 0.99);
        // The duration is that of the source, 96000 / 48000 = 2 seconds, whatever range is chosen.
        EXPECT_EQ(reader->DurationSeconds(), 2);
    }

    auto* reader = new TOpusIn(&Owner);
    reader->SetFileName(path);
    reader->SetStartSample(95000);
    reader->SetLoop(true);
    reader->BeginReading();
    std::vector<uint8_t> buffer(1000);
    int64_t total = 0;
    // From frame 95000 to the end are 1000 frames, or 4000 bytes. A looping reader does not come
    // to an end, so the test itself stops after three passes' worth.
    while (total < 3 * 4000)
        total += reader->ReadData(buffer.data(), 1000);
    // Position counts within the current pass; without starting over it would stand near 12000
    // here.
    EXPECT_GT(reader->Position(), 0);
    EXPECT_LE(reader->Position(), 4000);
    reader->EndReading();
}

// The peers read what we write, and we read what they write, channels in their places.
TEST_F(OpusTest, OpusToolsReadOurStreamsAndWeReadTheirs) {
    const std::string opusdec = FindProgram("opusdec");
    const std::string opusenc = FindProgram("opusenc");
    if (opusdec.empty() || opusenc.empty())
        GTEST_SKIP() << "opus-tools are not installed";
    // Surround is where a peer is needed: Opus stores six channels in another order than WAV does.
    // If the writer and the reader both left out the reordering, a round trip between them would
    // still match, but a decode by opusdec would not.
    for (const int32_t channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        const std::vector<int16_t> samples = Tones(48000, channels, 48000);
        auto* source = new TPcmSource(&Owner, samples, channels, 48000);
        auto* out = new TOpusOut(&Owner);
        const std::string ours = Dir.Path("ours" + std::to_string(channels) + ".opus");
        out->SetFileName(ours);
        ASSERT_TRUE(RunToEnd(*out, *source).Done);
        const std::string decoded = Dir.Path("ours" + std::to_string(channels) + ".wav");
        // Asking opusdec for 48000 Hz keeps its output comparable sample by sample.
        ASSERT_EQ(RunProgram({opusdec, "--quiet", "--rate", "48000", ours, decoded}), 0);
        const std::vector<int16_t> peer = PcmSamples(WavPcm(decoded));
        // Two frames of room, counted in samples: 4 for stereo, 12 for six channels.
        EXPECT_NEAR(static_cast<double>(peer.size()), static_cast<double>(samples.size()), 2.0 * channels);
        ExpectSameChannels(peer, samples, channels);

        const std::string wav = Dir.Path("theirs" + std::to_string(channels) + ".wav");
        WriteWav(wav, PcmBytes(samples), channels, 48000, 16);
        const std::string theirs = Dir.Path("theirs" + std::to_string(channels) + ".opus");
        ASSERT_EQ(RunProgram({opusenc, "--quiet", "--bitrate", "128", wav, theirs}), 0);
        auto* reader = new TOpusIn(&Owner);
        reader->SetFileName(theirs);
        const std::vector<int16_t> read = DecodeSamples(*reader);
        EXPECT_NEAR(static_cast<double>(read.size()), static_cast<double>(samples.size()), 2.0 * channels);
        ExpectSameChannels(read, samples, channels);
    }
}

// Files joined end to end decode link after link, with the length of them all: a tiny first link, and
// fifty short ones.
TEST_F(OpusTest, ChainedFilesDecodeEveryLink) {
    const std::string opusenc = FindProgram("opusenc");
    if (opusenc.empty())
        GTEST_SKIP() << "opus-tools are not installed";
    for (const std::vector<int32_t>& lengths :
         {std::vector<int32_t>{2400, 480000}, std::vector<int32_t>(50, 24000)}) {
        SCOPED_TRACE(lengths.size());
        std::vector<uint8_t> joined;
        int64_t total = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            // Both link files are overwritten on every pass, so the encoded bytes are added to
            // joined before the next link is made.
            const std::string wav = Dir.Path("link.wav");
            WriteWav(wav, PcmBytes(Tones(lengths[i], 2, 48000)), 2, 48000, 16);
            const std::string link = Dir.Path("link.opus");
            ASSERT_EQ(RunProgram({opusenc, "--quiet", wav, link}), 0);
            const std::vector<uint8_t> bytes = FileBytes(link);
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            total += lengths[i];
        }
        auto* reader = new TOpusIn(&Owner);
        reader->SetFileName(Dir.Write("chain.opus", joined));
        reader->BeginReading();
        // The size has to cover all links before anything is read: 2400 + 480000 frames at four
        // bytes are 1929600 bytes for the first chain.
        EXPECT_EQ(reader->Size(), total * 4);
        reader->EndReading();
        // A second run on the same reader, after the first was ended without reading.
        EXPECT_EQ(static_cast<int64_t>(DecodeSamples(*reader).size()), total * 2);
        // The step from one link to the next must not count as a gap.
        EXPECT_EQ(reader->DamagedFrames(), 0);
    }
}

TEST_F(OpusTest, DamagedSourcesFailWithTheirReason) {
    auto* source = new TPcmSource(&Owner, NoiseFrames(96000, 2, 4, 8000), 2, 48000);
    auto* out = new TOpusOut(&Owner);
    const std::vector<uint8_t> good = EncodeToMemory(*out, *source);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {"not Opus", std::vector<uint8_t>(5000, 0x41), "The Opus stream is not Ogg Opus data"},
        {"empty", {}, "The Opus stream "},
        {"headers only", {good.begin(), good.begin() + 200}, "The Opus stream "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* reader = new TOpusIn(&Owner);
        const auto stream = MemoryStreamOf(c.Bytes);
        reader->AssignInputStream(stream.get());
        const std::string message = DecodeFailure(*reader);
        // Only the start of the message is compared, so a case can leave open the part after "The
        // Opus stream ".
        EXPECT_EQ(message.substr(0, std::strlen(c.Message)), c.Message);
        EXPECT_EQ(reader->SampleRate(), 0);
    }

    // A page lost in the middle is a gap, counted, and the audio after it still comes.
    const std::vector<TOggPage> pages = OggPages(good);
    // Two header pages, then the audio: the second audio page goes.
    ASSERT_GE(pages.size(), 5u);
    // pages[3] has an audio page before it, whose granule gives the start of the gap, and with at
    // least five pages also one after it to decode.
    const TOggPage& lost = pages[3];
    std::vector<uint8_t> gap = good;
    gap.erase(gap.begin() + static_cast<std::ptrdiff_t>(lost.Offset),
              gap.begin() + static_cast<std::ptrdiff_t>(lost.Offset + lost.Length));
    auto* reader = new TOpusIn(&Owner);
    const auto stream = MemoryStreamOf(gap);
    reader->AssignInputStream(stream.get());
    const size_t decoded = DecodeSamples(*reader).size();
    EXPECT_EQ(reader->DamagedFrames(), 1);
    EXPECT_LT(decoded, size_t{96000} * 2);
    // Opus granules count frames at 48000 Hz, so the difference of the two is what the lost page
    // held. If that were 48000 frames, at least 192000 - 96000 - 2000 = 94000 samples would have
    // to come.
    EXPECT_GT(decoded, size_t{96000} * 2 - static_cast<size_t>(lost.Granule - pages[2].Granule) * 2 - 2000);
}

TEST_F(OpusTest, RefusedStartsLeaveNoFileAndReleaseTheInput) {
    struct TCase {
        TRefusedStart Start;
        std::vector<std::string> Comments;
    };
    // Each start gives the name, bits, channels, rate, file name (null for none) and the beginning
    // of the error. 7999 and 768001 Hz lie just outside the two limits.
    const std::vector<TCase> cases{
        {{"no file name", 16, 2, 48000, nullptr, "File name is not assigned."}, {}},
        {{"folder missing", 16, 2, 48000, "missing/out.opus", "Cannot create file"}, {}},
        {{"8-bit input", 8, 2, 48000, "narrow.opus",
          "The Opus encoder takes 16-bit samples in one to eight channels; the input has 8-bit samples in 2 "
          "channels"},
         {}},
        {{"nine channels", 16, 9, 48000, "nine.opus", "The Opus encoder takes 16-bit samples"}, {}},
        {{"no rate", 16, 2, 0, "norate.opus",
          "The Opus encoder takes sampling rates of 8000 to 768000 Hz; the input has 0 Hz"},
         {}},
        // Below Opus's own rates libopusenc fails an assertion instead of refusing.
        {{"1 Hz", 16, 1, 1, "one.opus",
          "The Opus encoder takes sampling rates of 8000 to 768000 Hz; the input has 1 Hz"},
         {}},
        {{"50 Hz", 16, 2, 50, "fifty.opus",
          "The Opus encoder takes sampling rates of 8000 to 768000 Hz; the input has 50 Hz"},
         {}},
        {{"7999 Hz", 16, 2, 7999, "low.opus", "The Opus encoder takes sampling rates of 8000 to"}, {}},
        {{"beyond the largest", 16, 2, 768001, "high.opus",
          "The Opus encoder takes sampling rates of 8000 to"},
         {}},
        {{"comment without a name", 16, 2, 48000, "comment.opus",
          "The Opus comment \"Made with\" is not of the form NAME=VALUE"},
         {"Made with"}},
    };
    for (const TCase& c : cases) {
        auto* out = new TOpusOut(&Owner);
        out->SetComments(c.Comments);
        ExpectRefusedStart(Owner, Dir, *out, c.Start);
        // The last case is the only one that sets a comment, so it is the one that shows a refused
        // start dropping the comments too.
        EXPECT_TRUE(out->Comments().empty()) << c.Start.Name;
    }
}

class OpusLibraries : public OpusTest {
protected:
    // Runs even when an assertion left the test early. The names must be right before
    // LoadCodecLibraries, which would otherwise load under a wrong one.
    void TearDown() override {
        Opus::LibraryFileName = "libopus.so.0";
        OpusFile::LibraryFileName = "libopusfile.so.0";
        OpusEnc::LibraryFileName = "libopusenc.so.0";
        LoadCodecLibraries();
    }
};

// Each missing library fails the runs that need it, with its name, and only those.
TEST_F(OpusLibraries, MissingLibraryFailsOnlyTheRunsThatNeedIt) {
    // Written while all libraries are loaded, so that each case below has a good file to read.
    const std::string path = Dir.Path("tone.opus");
    {
        auto* source = new TPcmSource(&Owner, Tones(4800, 2, 48000), 2, 48000);
        auto* out = new TOpusOut(&Owner);
        out->SetFileName(path);
        ASSERT_TRUE(RunToEnd(*out, *source).Done);
    }
    struct TCase {
        std::string* FileName;
        void (*Load)();
        const char* Reading; // null: reading works
        const char* Writing; // null: writing works
    };
    const std::vector<TCase> cases{
        {&Opus::LibraryFileName, Opus::LoadLibrary, "libopus.so.0 library could not be loaded.",
         "libopus.so.0 library could not be loaded."},
        {&OpusFile::LibraryFileName, OpusFile::LoadLibrary, "libopusfile.so.0 library could not be loaded.",
         nullptr},
        {&OpusEnc::LibraryFileName, OpusEnc::LoadLibrary, nullptr,
         "libopusenc.so.0 library could not be loaded."},
    };
    for (const TCase& c : cases) {
        // LoadAsMissing has put the real name back by the time the runs start, and the expected
        // messages carry that name.
        VorbisTests::LoadAsMissing(*c.FileName, c.Load);

        auto* reader = new TOpusIn(&Owner);
        reader->SetFileName(path);
        const std::string message = DecodeFailure(*reader);
        EXPECT_EQ(message, c.Reading == nullptr ? "" : c.Reading);

        auto* source = new TPcmSource(&Owner, Tones(4800, 2, 48000), 2, 48000);
        auto* out = new TOpusOut(&Owner);
        out->SetFileName(Dir.Path("out.opus"));
        const TRunResult run = RunToEnd(*out, *source);
        EXPECT_EQ(run.Error, c.Writing == nullptr ? "" : c.Writing);
        EXPECT_EQ(std::filesystem::exists(Dir.Path("out.opus")), c.Writing == nullptr);
        // The second case writes successfully and leaves a file; if it stayed, the third would
        // find it and seem to have written one.
        std::filesystem::remove(Dir.Path("out.opus"));
        // Brings the missing library back, so that the next case lacks only its own.
        LoadCodecLibraries();
    }
}

} // namespace
