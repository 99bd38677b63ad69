/*
 * Encodes generated PCM with TFLACOut, decodes it with TFLACIn and compares the samples, taking
 * the flac command line tool as a second opinion where it is installed. The metadata is checked by
 * small parsers of its own, so that an error shared by the writer and the reader can't hide. Other
 * tests damage or rewrite the encoded bytes in memory and look at what the reader reports,
 * delivers or replaces with silence. The last fixture swaps the process-wide name of the FLAC
 * library and has to restore it, or the tests that run afterwards would have no codec.
 */
#include "flac_opus_fixture.h"
#include "vorbis_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "fileinfo/flac_file.h"
#include "support/external_program.h"
#include "support/id3_images.h"
#include "support/pcm_bytes.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace FlacOpusTests;
using VorbisTests::EncodeToMemory;
using VorbisTests::MemoryStreamOf;

class FlacTest : public VorbisTests::VorbisTest {
protected:
    // Only names the file. The tests ask the returned reader for its format before any
    // BeginReading, so those getters have to open the stream themselves.
    TFLACIn* ReaderOf(const std::string& Path) {
        auto* reader = new TFLACIn(&Owner);
        reader->SetFileName(Path);
        return reader;
    }

    TScratchDir Dir;
};

// The metadata blocks of a FLAC stream: type and body.
struct TFlacBlock {
    // The low seven bits of the block's first byte: 0 is STREAMINFO, 3 the seek table, 4 the
    // Vorbis comments.
    int Type;
    std::vector<uint8_t> Body;
};

// Walks the chain of metadata blocks from the marker to the block flagged as last. Without the
// marker it records a test failure and returns an empty list, which callers must check before
// using block 0.
std::vector<TFlacBlock> FlacBlocks(const std::vector<uint8_t>& Bytes) {
    std::vector<TFlacBlock> blocks;
    if (Bytes.size() < 4 || std::memcmp(Bytes.data(), "fLaC", 4) != 0) {
        ADD_FAILURE() << "not a FLAC stream";
        return blocks;
    }
    for (size_t offset = 4; offset + 4 <= Bytes.size();) {
        const uint8_t head = Bytes[offset];
        // Block lengths are 24-bit big-endian and leave out the four header bytes: 00 00 22 means
        // a body of 34 bytes, the size of STREAMINFO.
        const size_t length =
            size_t{Bytes[offset + 1]} << 16 | size_t{Bytes[offset + 2]} << 8 | Bytes[offset + 3];
        const auto body = Bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4);
        blocks.push_back({head & 0x7F, {body, body + static_cast<std::ptrdiff_t>(length)}});
        offset += 4 + length;
        // The top bit flags the last metadata block. Audio frames follow it, and their bytes would
        // be misread as further headers.
        if (head & 0x80)
            break;
    }
    return blocks;
}

// STREAMINFO keeps a 36-bit count of frames, not of single channel values: the low half of byte
// 13, then bytes 14 to 17. For 441000 = 0x6BAA8 the last three bytes are 06 BA A8. The first block
// must be STREAMINFO; at(0) throws on an empty list.
uint64_t TotalSamples(const std::vector<TFlacBlock>& Blocks) {
    const std::vector<uint8_t>& info = Blocks.at(0).Body;
    return uint64_t{info[13] & 0x0Fu} << 32 | uint64_t{info[14]} << 24 | uint64_t{info[15]} << 16 |
           uint64_t{info[16]} << 8 | info[17];
}

// The comment lines of the VORBIS_COMMENT block.
std::vector<std::string> CommentLines(const std::vector<TFlacBlock>& Blocks) {
    for (const TFlacBlock& block : Blocks) {
        if (block.Type != 4)
            continue;
        const std::vector<uint8_t>& b = block.Body;
        // Lengths inside the comment block are little-endian, unlike the rest of the FLAC
        // metadata. The top byte is cast first so that shifting it by 24 can't run into the sign
        // bit of an int.
        auto le32 = [&](size_t At) {
            return b[At] | b[At + 1] << 8 | b[At + 2] << 16 | static_cast<uint32_t>(b[At + 3]) << 24;
        };
        // Steps over the vendor string, which comes first with its own length; the number of
        // comments follows it.
        size_t at = 4 + le32(0);
        const uint32_t count = le32(at);
        at += 4;
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t length = le32(at);
            lines.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), length);
            at += 4 + length;
        }
        return lines;
    }
    // A stream without a comment block gives the same empty list as a block with no comments.
    return {};
}

// Every byte of one run of Reader, asking Ask bytes per ReadData.
std::vector<uint8_t> DecodeBytes(TAudioInput& Reader, int32_t Ask = 65536) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(static_cast<size_t>(Ask));
    Reader.BeginReading();
    // A read may return fewer bytes than asked, so only n bytes are taken; zero or a negative
    // result ends the loop.
    for (int32_t n; (n = Reader.ReadData(buffer.data(), Ask)) > 0;)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    Reader.EndReading();
    return bytes;
}

// One shape of input for the round trip. Name also becomes the test's name and the file's name, so
// it must be unique and hold only characters GoogleTest accepts.
struct TRoundTripCase {
    const char* Name;
    int32_t Bits, Channels, Rate, Frames, PieceSize;
};

// GoogleTest finds this by its name and the argument type, and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const TRoundTripCase& Case, std::ostream* Os) {
    *Os << Case.Name;
}

class FlacRoundTrip : public FlacTest, public ::testing::WithParamInterface<TRoundTripCase> {};

// Lossless: every sample comes back, the header carries the count, the MD5 signature and the seek points,
// and the flac tool agrees with both.
TEST_P(FlacRoundTrip, EverySampleComesBackAndTheFlacToolAgrees) {
    const TRoundTripCase& c = GetParam();
    std::vector<int16_t> samples = NoiseFrames(c.Frames, c.Channels, 11, 12000);
    const std::vector<int16_t> tone = SineFrames(c.Frames, c.Channels, c.Rate, 440, 12000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(samples[i] + tone[i]);
    auto* source = new TPcmSource(&Owner, samples, c.Channels, c.Rate);
    source->PieceSize = c.PieceSize;
    if (c.Bits != 16) {
        // The same signal at the other size: 8-bit unsigned, or wider with noise in the extra low bits.
        source->Bits = c.Bits;
        // The source was built with 16-bit data; its bytes are replaced to match the new Bits, and
        // later serve as the reference for the exact comparisons.
        source->Bytes.clear();
        // A fixed start value makes the low bits the same in each run, so a failure can be
        // repeated.
        uint32_t low = 12345;
        for (const int16_t s : samples) {
            if (c.Bits == 8) {
                // Keeps the high byte and moves it to the unsigned range: -256 becomes -1, then
                // 127.
                source->Bytes.push_back(static_cast<uint8_t>((s >> 8) + 128));
                continue;
            }
            low = low * 1103515245u + 12345u;
            // For 24 bits the sample moves up by 8 and the gap is filled with a value from 0 to
            // 255; for 32 bits both figures grow to 16 bits. Without this noise, a codec that
            // dropped the low bits would still pass. The cast to unsigned keeps the shift of
            // negative samples well defined.
            const uint32_t wide =
                static_cast<uint32_t>(s) << (c.Bits - 16) | (low >> 16) % (1u << (c.Bits - 16));
            for (int32_t b = 0; b < c.Bits / 8; ++b)
                source->Bytes.push_back(static_cast<uint8_t>(wide >> (8 * b)));
        }
    }
    auto* out = new TFLACOut(&Owner);
    out->SetComments({"TITLE=Song", "COMMENT=Made with Quillaphonetix"});
    const std::string path = Dir.Path(std::string(c.Name) + ".flac");
    out->SetFileName(path);
    const TRunResult run = RunToEnd(*out, *source);
    ASSERT_TRUE(run.Done) << run.Error;
    // A run uses up the comments, so a second run of the same output needs them set again.
    EXPECT_TRUE(out->Comments().empty());

    const std::vector<TFlacBlock> blocks = FlacBlocks(FileBytes(path));
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(TotalSamples(blocks), static_cast<uint64_t>(c.Frames));
    // Bytes 18 to 33 of STREAMINFO hold the MD5 of the samples, and all zeros mean it wasn't
    // computed. It is known only after the last sample, so a value here shows that the header was
    // completed at the end.
    const std::vector<uint8_t>& info = blocks[0].Body;
    EXPECT_NE(std::vector<uint8_t>(info.begin() + 18, info.end()), std::vector<uint8_t>(16, 0)) << "no MD5";
    EXPECT_EQ(CommentLines(blocks),
              (std::vector<std::string>{"TITLE=Song", "COMMENT=Made with Quillaphonetix"}));
    const bool seekTable =
        std::any_of(blocks.begin(), blocks.end(), [](const TFlacBlock& B) { return B.Type == 3; });
    EXPECT_TRUE(seekTable);

    TFLACIn* reader = ReaderOf(path);
    // Until SetKeepSampleSize is called the reader delivers 16 bits, whatever size the stream
    // holds.
    EXPECT_EQ(reader->BitsPerSample(), 16);
    EXPECT_EQ(reader->StreamBitsPerSample(), c.Bits);
    EXPECT_EQ(reader->Channels(), c.Channels);
    EXPECT_EQ(reader->SampleRate(), c.Rate);
    // 4099 is odd, so it is no multiple of any frame size in the cases (2, 4, 6 or 12 bytes) and
    // reads don't line up with frames.
    const std::vector<int16_t> decoded = DecodeSamples(*reader, 4099);
    // 24 and 32 bits are left out here because their 16-bit output is dithered; the byte
    // comparison below covers them exactly.
    if (c.Bits == 16) {
        EXPECT_EQ(decoded, samples);
    } else if (c.Bits == 8) {
        // The source has one byte per sample, so the two sizes compare directly. A byte of 127
        // must come out as (127 - 128) * 256 = -256.
        ASSERT_EQ(decoded.size(), source->Bytes.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            ASSERT_EQ(decoded[i], (source->Bytes[i] - 128) * 256) << i;
    }
    // Runs the same reader again, now at the stream's own size, so a finished run must leave it
    // able to start from the beginning.
    reader->SetKeepSampleSize(true);
    EXPECT_EQ(reader->BitsPerSample(), c.Bits);
    EXPECT_EQ(DecodeBytes(*reader, 4099), source->Bytes);

    const std::string flac = FindProgram("flac");
    if (flac.empty())
        GTEST_SKIP() << "flac is not installed";
    // With -t the tool decodes the whole stream and compares it with the stored MD5.
    EXPECT_EQ(RunProgram({flac, "-s", "-t", path}), 0) << "flac -t refuses the stream or its MD5";
    const std::string wav = Dir.Path(std::string(c.Name) + ".wav");
    ASSERT_EQ(RunProgram({flac, "-s", "-d", "-f", "-o", wav, path}), 0);
    // WAV holds 8-bit samples unsigned and wider ones little-endian, the same layout as the
    // source's bytes, so no conversion is needed.
    EXPECT_EQ(WavPcm(wav), source->Bytes);
}

// Most lengths don't fill a whole number of 4096-frame blocks: 30011 frames are seven blocks and
// 1339 frames over, so a short last block is covered too.
INSTANTIATE_TEST_SUITE_P(Shapes, FlacRoundTrip,
                         ::testing::Values(TRoundTripCase{"Stereo16", 16, 2, 44100, 441000, 65536},
                                           TRoundTripCase{"MonoOddPieces", 16, 1, 22050, 30011, 4095},
                                           TRoundTripCase{"StereoPiecesInsideFrames", 16, 2, 48000, 50000,
                                                          1001},
                                           TRoundTripCase{"SixChannels", 16, 6, 48000, 20000, 65536},
                                           TRoundTripCase{"EightBit", 8, 2, 8000, 16000, 777},
                                           TRoundTripCase{"TwentyFourBit", 24, 2, 96000, 40000, 3001},
                                           TRoundTripCase{"ThirtyTwoBit", 32, 1, 48000, 20000, 65536}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FlacTest, CompressionLevelReachesTheEncoderAndIgnoresValuesOutOfRange) {
    auto* out = new TFLACOut(&Owner);
    EXPECT_EQ(out->CompressionLevel(), 5);
    // -1 and 9 lie just outside the range 0 to 8 and must leave the default in place.
    for (const int32_t wrong : {-1, 9})
        out->SetCompressionLevel(wrong);
    EXPECT_EQ(out->CompressionLevel(), 5);
    const std::vector<int16_t> tone = SineFrames(88200, 2, 44100, 440, 12000);
    std::vector<size_t> sizes;
    // One output object makes both files, so the new level has to take effect in its next run.
    // Since the codec is lossless, the level shows only in the size.
    for (const int32_t level : {0, 8}) {
        out->SetCompressionLevel(level);
        auto* source = new TPcmSource(&Owner, tone, 2, 44100);
        sizes.push_back(EncodeToMemory(*out, *source).size());
    }
    EXPECT_LT(sizes[1], sizes[0]);
}

TEST_F(FlacTest, InputWithoutDataGivesAnEmptyStreamThatReadsAsNoData) {
    auto* source = new TPatternSource(&Owner, 0, 4096);
    auto* out = new TFLACOut(&Owner);
    const std::vector<uint8_t> bytes = EncodeToMemory(*out, *source);
    // Even without data the source must be begun and ended exactly once.
    EXPECT_EQ(source->Begins, 1);
    EXPECT_EQ(source->Ends, 1);
    auto* reader = new TFLACIn(&Owner);
    const auto stream = MemoryStreamOf(bytes);
    reader->AssignInputStream(stream.get());
    // The channel count comes from the header, which is complete although no audio frame follows.
    EXPECT_EQ(reader->Channels(), 2);
    EXPECT_TRUE(DecodeSamples(*reader).empty());
}

// Sources made by the flac tool: more than 16 bits come out dithered to 16, 8 bits widened exactly.
TEST_F(FlacTest, ReadsWhatTheFlacToolWritesAtEverySampleSize) {
    const std::string flac = FindProgram("flac");
    if (flac.empty())
        GTEST_SKIP() << "flac is not installed";
    const std::vector<int16_t> tone = SineFrames(44100, 2, 44100, 1000, 20000);
    for (const int32_t bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // The tone at the full width of each size, as raw little-endian samples.
        const int32_t bytesPerSample = bits / 8;
        std::vector<uint8_t> raw;
        for (const int16_t s : tone) {
            // Scales each sample to the size under test: 1000 becomes 256000 at 24 bits and 3 at 8
            // bits.
            const int64_t value = bits >= 16 ? int64_t{s} << (bits - 16) : s >> (16 - bits);
            for (int32_t b = 0; b < bytesPerSample; ++b)
                raw.push_back(static_cast<uint8_t>(value >> (8 * b)));
        }
        const std::string path = Dir.Path("in" + std::to_string(bits) + ".flac");
        // Raw data has no header, so the options have to state the whole format. Samples are
        // signed at 8 bits too, unlike in WAV.
        ASSERT_EQ(RunProgram({flac, "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                              "--channels=2", "--sample-rate=44100", "--bps=" + std::to_string(bits), "-o",
                              path, Dir.Write("in" + std::to_string(bits) + ".raw", raw)}),
                  0);
        TFLACIn* reader = ReaderOf(path);
        EXPECT_EQ(reader->StreamBitsPerSample(), bits);
        EXPECT_EQ(reader->BitsPerSample(), 16);
        const std::vector<int16_t> decoded = DecodeSamples(*reader);
        ASSERT_EQ(decoded.size(), tone.size());
        int32_t largest = 0;
        for (size_t i = 0; i < tone.size(); ++i) {
            // At 8 bits the lost low bits stay lost: 1000 was written as 3 and must read as 3 *
            // 256 = 768. Wider sizes have zeros below the 16-bit sample, so any difference there
            // comes from dither.
            const int32_t expected = bits >= 16 ? tone[i] : (tone[i] >> (16 - bits)) * (1 << (16 - bits));
            largest = std::max(largest, std::abs(decoded[i] - expected));
        }
        // Dither adds at most one step either way; narrower sizes widen exactly.
        EXPECT_LE(largest, bits > 16 ? 1 : 0);

        // Kept at its own size, the decode is the flac tool's input exactly (8-bit samples unsigned, as in
        // WAV).
        TFLACIn* exact = ReaderOf(path);
        exact->SetKeepSampleSize(true);
        EXPECT_EQ(exact->BitsPerSample(), bits);
        // Flipping the top bit turns a signed byte into the unsigned one of the same level, 0x03
        // into 0x83.
        std::vector<uint8_t> expected = raw;
        if (bits == 8)
            for (uint8_t& b : expected)
                b ^= 0x80;
        EXPECT_EQ(DecodeBytes(*exact), expected);
    }
}

TEST_F(FlacTest, SampleRangesStartAndEndOnTheirSamplesAndLoopRestarts) {
    const std::vector<int16_t> samples = NoiseFrames(100000, 2, 5, 10000);
    auto* source = new TPcmSource(&Owner, samples, 2, 44100);
    auto* out = new TFLACOut(&Owner);
    const std::string path = Dir.Path("range.flac");
    out->SetFileName(path);
    ASSERT_TRUE(RunToEnd(*out, *source).Done);
    // The frames From up to but not including To; each frame is two values because the signal is
    // stereo.
    auto frames = [&](int32_t From, int32_t To) {
        return std::vector<int16_t>(samples.begin() + 2 * From, samples.begin() + 2 * To);
    };
    // Inside the first frame, across frames, to the end.
    for (const auto& [start, end] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1000}, {1, 3}, {5000, 60001}, {99990, -1}, {4096, 8192}}) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(end));
        TFLACIn* reader = ReaderOf(path);
        reader->SetStartSample(start);
        reader->SetEndSample(end);
        // The end sample is exclusive and -1 stands for the end of the stream: {1, 3} gives two
        // frames, {99990, -1} the last ten.
        EXPECT_EQ(DecodeSamples(*reader, 3001), frames(start, end == -1 ? 100000 : end));
        // The duration is that of the whole stream, not of the range: 100000 / 44100 = 2.27, given
        // as 2 even for the two-frame range.
        EXPECT_EQ(reader->DurationSeconds(), 2);
    }

    TFLACIn* reader = ReaderOf(path);
    reader->SetStartSample(99000);
    reader->SetLoop(true);
    reader->BeginReading();
    std::vector<uint8_t> buffer(1000);
    std::vector<uint8_t> bytes;
    // A looping reader doesn't report an end, so the loop stops by count: three passes of 1000
    // frames at 4 bytes each. Reads of 1000 bytes divide a pass evenly and can add up to exactly
    // 12000 bytes, which the comparison below needs.
    while (bytes.size() < 3 * 4000u) {
        const int32_t n = reader->ReadData(buffer.data(), 1000);
        ASSERT_GT(n, 0);
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    reader->EndReading();
    // Each pass must restart at the start sample 99000, not at the beginning of the file.
    const std::vector<int16_t> tail = frames(99000, 100000);
    std::vector<int16_t> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(PcmSamples(bytes), expected);
}

// Damaged sources fail with the reason instead of ending early as if they were complete, a damaged frame is
// skipped and counted; a leading tag and a header without a sample count are read.
TEST_F(FlacTest, DamagedSourcesFailWithTheirReasonAndUnusualOnesRead) {
    const std::vector<int16_t> samples = NoiseFrames(200000, 2, 9, 10000);
    auto* source = new TPcmSource(&Owner, samples, 2, 44100);
    auto* out = new TFLACOut(&Owner);
    const std::vector<uint8_t> good = EncodeToMemory(*out, *source);

    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<uint8_t> flipped = good;
    // One changed byte in the middle falls into the audio frames, where the frame's checksum gives
    // it away.
    flipped[good.size() / 2] ^= 0x5A;
    // Each case sets one of the two messages and leaves the other null; the check below chooses
    // its comparison by Opening.
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Opening; // the message BeginReading raises, null when it opens
        const char* Reading; // the start of the message a read raises
    };
    const std::vector<TCase> cases{
        {"not FLAC", std::vector<uint8_t>(5000, 0x41), "The FLAC stream is not FLAC data", nullptr},
        {"empty", {}, "The FLAC stream is not FLAC data", nullptr},
        {"cut in the middle", cut, nullptr, "The FLAC stream ends after "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* reader = new TFLACIn(&Owner);
        const auto stream = MemoryStreamOf(c.Bytes);
        reader->AssignInputStream(stream.get());
        const std::string message = DecodeFailure(*reader);
        if (c.Opening != nullptr) {
            EXPECT_EQ(message, c.Opening);
            EXPECT_EQ(reader->Channels(), 0);
        } else {
            // Only the beginning is compared, as the rest of the message depends on where the
            // stream was cut.
            EXPECT_EQ(message.substr(0, std::strlen(c.Reading)), c.Reading);
        }
        reader->ResetInput();
    }

    // A damaged frame is skipped and counted as one, its samples silent until the decoder finds the next
    // frame (at most the frame after it), and the rest decoded as it was.
    auto* damaged = new TFLACIn(&Owner);
    const auto damagedStream = MemoryStreamOf(flipped);
    damaged->AssignInputStream(damagedStream.get());
    const std::vector<int16_t> decoded = DecodeSamples(*damaged);
    EXPECT_EQ(damaged->DamagedFrames(), 1);
    EXPECT_TRUE(damaged->DeliveredAudio());
    ASSERT_EQ(decoded.size(), samples.size());
    // The lower bound proves that the damage reached the audio. The upper bound is two blocks of
    // 4096 stereo frames, 16384 values: the damaged one and the one the decoder may lose while
    // finding its place again.
    size_t differing = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        differing += decoded[i] != samples[i] ? 1 : 0;
    EXPECT_GT(differing, 0u);
    EXPECT_LE(differing, size_t{4096} * 2 * 2);

    // 400 damaged bytes anywhere in the frames are counted, whether the decoder reports the frame, or
    // only loses sync and gives silence for it; junk after the last frame is no damage.
    for (const size_t at : {good.size() / 3, good.size() / 2, good.size() * 2 / 3}) {
        // Starts from the intact stream each time, so the damage of one position doesn't add to
        // the next. XOR with a nonzero value changes each of the 400 bytes.
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; i < 400; ++i)
            bytes[at + i] ^= 0xA5;
        auto* reader = new TFLACIn(&Owner);
        const auto stream = MemoryStreamOf(bytes);
        reader->AssignInputStream(stream.get());
        // Lost frames are replaced by silence, so the length must not shrink. How many frames are
        // hit depends on the position, hence only a lower bound for the count.
        EXPECT_EQ(DecodeSamples(*reader).size(), samples.size()) << at;
        EXPECT_GE(reader->DamagedFrames(), 1) << at;
    }
    std::vector<uint8_t> trailed = good;
    // 3 + 125 = 128 bytes, the shape of an ID3v1 tag at the end of a file.
    const std::string tag = "TAG" + std::string(125, ' ');
    trailed.insert(trailed.end(), tag.begin(), tag.end());
    auto* behindLast = new TFLACIn(&Owner);
    const auto trailedStream = MemoryStreamOf(trailed);
    behindLast->AssignInputStream(trailedStream.get());
    EXPECT_EQ(DecodeSamples(*behindLast), samples);
    EXPECT_EQ(behindLast->DamagedFrames(), 0);

    // Damage right behind a valid header, in the first frames, is skipped the same way.
    TFLACfile layout;
    // TFLACfile reads from a path, so the stream is written out once to learn where the first
    // audio frame begins.
    ASSERT_TRUE(layout.ReadFileInfo(Dir.Write("layout.flac", good)));
    std::vector<uint8_t> damagedStart = good;
    // The first two bytes of the frame stay as they are, so the decoder still finds a frame start
    // and meets the damage behind it.
    for (size_t i = 0; i < 400; ++i)
        damagedStart[static_cast<size_t>(layout.AudioOffset()) + 2 + i] ^= 0xA5;
    auto* early = new TFLACIn(&Owner);
    const auto earlyStream = MemoryStreamOf(damagedStart);
    early->AssignInputStream(earlyStream.get());
    const std::vector<int16_t> earlyDecoded = DecodeSamples(*early);
    EXPECT_GE(early->DamagedFrames(), 1);
    ASSERT_EQ(earlyDecoded.size(), samples.size());
    // Only the last 50000 of the 200000 frames are compared, since the number of frames lost at
    // the start isn't fixed. The size check above keeps the iterators in range.
    EXPECT_TRUE(std::equal(earlyDecoded.end() - 100000, earlyDecoded.end(), samples.end() - 100000));

    // A leading ID3v2 tag, as some taggers write one, is stepped over.
    std::vector<uint8_t> tagged = ID3v2TagImage(1024);
    tagged.insert(tagged.end(), good.begin(), good.end());
    auto* behindTag = new TFLACIn(&Owner);
    const auto tagStream = MemoryStreamOf(tagged);
    behindTag->AssignInputStream(tagStream.get());
    EXPECT_EQ(DecodeSamples(*behindTag), samples);

    // A header without a sample count (a stream written where the encoder could not seek back): the run's
    // length is measured from the last frame, and every frame is read.
    std::vector<uint8_t> uncounted = good;
    // The 8 skips the "fLaC" marker and the block header. This clears the 36 bits TotalSamples
    // reads, where zero means unknown; the high half of byte 13 is kept because it belongs to the
    // sample size.
    for (size_t i = 8 + 13; i < 8 + 18; ++i)
        uncounted[i] = static_cast<uint8_t>(i == 8 + 13 ? uncounted[i] & 0xF0 : 0);
    auto* reader = new TFLACIn(&Owner);
    const auto stream = MemoryStreamOf(uncounted);
    reader->AssignInputStream(stream.get());
    reader->BeginReading();
    // Size is in bytes of decoded output: 200000 frames of 2 channels at 2 bytes make 800000.
    EXPECT_EQ(reader->Size(), static_cast<int64_t>(samples.size() * 2));
    reader->EndReading();
    EXPECT_EQ(DecodeSamples(*reader), samples);

    auto* missing = ReaderOf(Dir.Path("missing.flac"));
    EXPECT_THROW(missing->BeginReading(), EAudioException);
    // After a failed start the format getters return zero instead of throwing again.
    EXPECT_EQ(missing->SampleRate(), 0);
}

TEST_F(FlacTest, RefusedStartsLeaveNoFileAndReleaseTheInput) {
    // The 12-bit case is a size the FLAC format allows but this encoder refuses, and nine channels
    // is one above the limit. A rate of 0 passes the check of size and channels and fails only
    // when the encoder is set up.
    const std::vector<TRefusedStart> cases{
        {"no file name", 16, 2, 44100, nullptr, "File name is not assigned."},
        {"folder missing", 16, 2, 44100, "missing/out.flac", "Cannot create file"},
        {"12-bit input", 12, 2, 44100, "odd.flac",
         "The FLAC encoder takes 8-, 16-, 24- or 32-bit samples in one to eight channels; the input has "
         "12-bit "
         "samples in 2 channels"},
        {"nine channels", 16, 9, 44100, "nine.flac", "The FLAC encoder takes 8-, 16-, 24- or 32-bit samples"},
        {"no sample rate", 16, 2, 0, "norate.flac",
         "The FLAC encoder cannot be set up for 16-bit samples at 0 Hz in 2 channels"},
    };
    for (const TRefusedStart& c : cases) {
        auto* out = new TFLACOut(&Owner);
        // Gives the output a comment to lose: a refused start must clear the list just as a
        // finished run does.
        out->Comments().push_back("TITLE=x");
        ExpectRefusedStart(Owner, Dir, *out, c);
        EXPECT_TRUE(out->Comments().empty()) << c.Name;
    }
}

class FlacLibrary : public FlacTest {
protected:
    // The file name and the loaded functions belong to the whole process. The name must be put
    // back before the libraries are loaded again, and doing it here covers a test that stopped at
    // a failed assertion.
    void TearDown() override {
        FLAC::LibraryFileName = "libFLAC.so.12";
        LoadCodecLibraries();
    }
};

// Without libFLAC only FLAC files fail, each with the library's name; the components are still made.
TEST_F(FlacLibrary, MissingLibraryFailsOnlyFlacRunsWithItsName) {
    // The file has to be encoded while the library is still there; the reader needs a real stream
    // to fail on.
    const std::string path = Dir.Path("tone.flac");
    {
        auto* source = new TPcmSource(&Owner, SineFrames(4410, 2, 44100, 440), 2, 44100);
        auto* out = new TFLACOut(&Owner);
        out->SetFileName(path);
        ASSERT_TRUE(RunToEnd(*out, *source).Done);
    }
    // Changing the name has no effect by itself; LoadLibrary acts on it and leaves the codec
    // missing.
    FLAC::LibraryFileName = "libqpx-no-such-library.so.0";
    FLAC::LoadLibrary();
    // The message keeps the usual library name, not the replaced one, so it doesn't follow
    // LibraryFileName.
    const std::string message = "libFLAC.so.12 library could not be loaded.";

    auto* reader = ReaderOf(path);
    try {
        reader->BeginReading();
        ADD_FAILURE() << "the reader began without its library";
    } catch (const EAudioException& E) {
        EXPECT_EQ(E.Message(), message);
    }
    EXPECT_EQ(reader->Channels(), 0);

    auto* source = new TPcmSource(&Owner, SineFrames(4410, 2, 44100, 440), 2, 44100);
    auto* out = new TFLACOut(&Owner);
    out->SetFileName(Dir.Path("not made.flac"));
    const TRunResult run = RunToEnd(*out, *source);
    EXPECT_EQ(run.Error, message);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("not made.flac")));
    // The failed run must not leave the source begun; equal counts hold whether it was started and
    // ended or never started.
    EXPECT_EQ(source->Begins.load(), source->Ends.load());

    // The same source then feeds the Vorbis encoder, which shows that the failure released it and
    // that other codecs still work.
    auto* vorbis = new TVorbisOut(&Owner);
    EXPECT_TRUE(VorbisTests::EncodeToMemory(*vorbis, *source).size() > 0);
}

} // namespace
