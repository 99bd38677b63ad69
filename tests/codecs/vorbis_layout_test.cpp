// Ogg Vorbis streams beyond one stereo link: surround layouts both ways, chained links, and granule
// positions that claim a wrong length.
#include "vorbis_fixture.h"

#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/vorbisfile_library.h"
#include "support/pcm_source.h"
#include "support/test_signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using namespace VorbisTests;

// A source whose channels carry a speaker layout of their own.
class TMaskedSource : public TPcmSource {
public:
    using TPcmSource::TPcmSource;
    uint32_t ChannelMask() override { return Mask; }
    // Inherited constructors take no mask, so it is set on the finished object, before the encoder
    // starts to read from it.
    uint32_t Mask = 0;
};

// Encode builds a stream whose channels can be told apart by pitch, and Decode runs such bytes
// through the reader. Sources, encoders and readers are given Owner and are not deleted here.
class VorbisLayoutTest : public VorbisTest {
protected:
    // One link of Frames frames, a sine of its own frequency on every channel.
    std::vector<uint8_t> Encode(int32_t Channels, int32_t Rate, int32_t Frames, int32_t Serial = 0,
                                uint32_t Mask = 0) {
        // Samples are interleaved, so sample i of channel c sits at i * Channels + c. The cast
        // comes before the multiplication so that the product is worked out in size_t.
        std::vector<int16_t> samples(static_cast<size_t>(Frames) * Channels);
        for (int32_t c = 0; c < Channels; ++c) {
            const std::vector<int16_t> tone = SineFrames(Frames, 1, Rate, Frequency(c), 8000);
            for (int32_t i = 0; i < Frames; ++i)
                samples[static_cast<size_t>(i) * Channels + c] = tone[static_cast<size_t>(i)];
        }
        // Mask, quality and serial are all set before EncodeToMemory, which runs the encoder and
        // returns the finished bytes.
        auto* pcm = new TMaskedSource(&Owner, samples, Channels, Rate);
        pcm->Mask = Mask;
        auto* out = new TVorbisOut(&Owner);
        out->SetCompression(0.4f);
        out->SetSerial(Serial);
        return EncodeToMemory(*out, *pcm);
    }
    std::vector<int16_t> Decode(const std::vector<uint8_t>& Bytes, TVorbisIn*& Reader) {
        // The stream is kept in the fixture because the reader gets a bare pointer to it and the
        // callers go on asking the reader for its properties after this method has returned.
        Stream = MemoryStreamOf(Bytes);
        Reader = new TVorbisIn(&Owner);
        Reader->AssignInputStream(Stream.get());
        return DecodeAll(*Reader);
    }
    // Channel 0 carries 300 Hz, channel 1 600 Hz, channel 5 1800 Hz. ToneOrder writes the same
    // formula out for itself, so a change here has to be made there too.
    static double Frequency(int32_t Channel) { return 300.0 * (Channel + 1); }

    std::unique_ptr<TMemoryStream> Stream;
};

// Power of one channel of interleaved frames at a frequency.
double Power(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Channel, double Frequency,
             int32_t Rate) {
    // Correlates the channel with a cosine and a sine of the frequency and adds the squares, so
    // the phase of the tone does not matter. The sum is not divided by the length, so results
    // compare only over the same samples.
    double re = 0, im = 0;
    // Two counters run together: i steps over interleaved samples, n counts the frames of this one
    // channel and gives the time for the phase.
    for (size_t i = static_cast<size_t>(Channel), n = 0; i < Samples.size();
         i += static_cast<size_t>(Channels), ++n) {
        const double phase = 2 * std::numbers::pi * Frequency * static_cast<double>(n) / Rate;
        re += Samples[i] * std::cos(phase);
        im += Samples[i] * std::sin(phase);
    }
    return re * re + im * im;
}

// The test frequency that is strongest on each channel, as a channel number.
std::vector<int32_t> ToneOrder(const std::vector<int16_t>& Samples, int32_t Channels, int32_t Rate) {
    std::vector<int32_t> order;
    for (int32_t c = 0; c < Channels; ++c) {
        // Candidate 0 stands until a later one is strictly stronger, so a tie keeps the lower
        // number and a silent channel reports 0.
        int32_t best = 0;
        for (int32_t t = 1; t < Channels; ++t)
            if (Power(Samples, Channels, c, 300.0 * (t + 1), Rate) >
                Power(Samples, Channels, c, 300.0 * (best + 1), Rate))
                best = t;
        order.push_back(best);
    }
    return order;
}

// The stream as libvorbisfile gives it, in Vorbis channel order.
std::vector<int16_t> DecodeRaw(const std::vector<uint8_t>& Bytes) {
    // Stands in for an open file: the bytes and a read position. The callbacks get its address as
    // their data source, so it has to stay in place until ov_clear.
    struct TCursor {
        const std::vector<uint8_t>* Bytes;
        size_t At = 0;
    } cursor{&Bytes};
    // The braces zero all members, so close_func stays null and ov_clear has nothing to close.
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* To, size_t Size, size_t Count, void* Source) -> size_t {
        auto* c = static_cast<TCursor*>(Source);
        // The request is cut to what is left. At the end of the bytes this gives 0, which the
        // library takes as the end of the file. The result counts items, as fread does.
        const size_t bytes = std::min(Size * Count, c->Bytes->size() - c->At);
        std::memcpy(To, c->Bytes->data() + c->At, bytes);
        c->At += bytes;
        return bytes / Size;
    };
    // Returning 0 tells libvorbisfile that the source can seek. The new position is clamped to the
    // bytes, so the subtraction in the read callback cannot wrap below zero.
    callbacks.seek_func = [](void* Source, ogg_int64_t Offset, int Whence) -> int {
        auto* c = static_cast<TCursor*>(Source);
        const int64_t base = Whence == SEEK_SET   ? 0
                             : Whence == SEEK_CUR ? static_cast<int64_t>(c->At)
                                                  : static_cast<int64_t>(c->Bytes->size());
        c->At = static_cast<size_t>(
            std::clamp<int64_t>(base + Offset, 0, static_cast<int64_t>(c->Bytes->size())));
        return 0;
    };
    callbacks.tell_func = [](void* Source) -> long {
        return static_cast<long>(static_cast<TCursor*>(Source)->At);
    };
    OggVorbis_File file;
    EXPECT_EQ(VorbisFile::ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks), 0);
    std::vector<int16_t> samples;
    std::array<char, 8192> buffer;
    int section = 0;
    // The arguments ask for little-endian, two-byte, signed samples. 8160 is a multiple of the
    // frame size for 3, 4, 6 and 8 channels (6, 8, 12 and 16 bytes). Each pair of bytes is joined
    // low byte first: 0x34, 0x12 becomes 0x1234. The loop ends at 0, the end of the stream, and
    // also at a negative error code.
    for (long n; (n = VorbisFile::ov_read(&file, buffer.data(), 8160, 0, 2, 1, &section)) > 0;)
        for (long i = 0; i + 1 < n; i += 2)
            samples.push_back(
                static_cast<int16_t>(static_cast<uint8_t>(buffer[static_cast<size_t>(i)]) |
                                     (static_cast<uint8_t>(buffer[static_cast<size_t>(i) + 1]) << 8)));
    VorbisFile::ov_clear(&file);
    return samples;
}

TEST_F(VorbisLayoutTest, SurroundChannelsKeepTheirPlacesThroughEncoderAndReader) {
    struct TCase {
        int32_t Channels;
        // Entry v names the input channel whose tone is expected on Vorbis channel v. In the
        // six-channel row entry 1 is 2, so the second Vorbis channel must carry 900 Hz, the tone
        // of input channel 2.
        std::vector<int32_t> VorbisOrder; // the WAV channel each Vorbis channel carries
    };
    const std::vector<TCase> cases{
        {3, {0, 2, 1}},                // L C R
        {4, {0, 1, 2, 3}},             // L R BL BR
        {6, {0, 2, 1, 4, 5, 3}},       // L C R BL BR LFE
        {8, {0, 2, 1, 6, 7, 4, 5, 3}}, // L C R SL SR BL BR LFE
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> bytes = Encode(c.Channels, 44100, 22050);
        EXPECT_EQ(StreamInfo(bytes).Channels, c.Channels);
        // The raw decode shows the order in the stream itself. A round trip alone would also pass
        // if encoder and reader both left the channels unmapped.
        EXPECT_EQ(ToneOrder(DecodeRaw(bytes), c.Channels, 44100), c.VorbisOrder) << c.Channels;
        TVorbisIn* reader = nullptr;
        const std::vector<int16_t> decoded = Decode(bytes, reader);
        EXPECT_EQ(reader->Channels(), c.Channels);
        // The reader has to undo the mapping, so each channel is expected to carry the tone of its
        // own number: 0, 1, 2 and so on.
        std::vector<int32_t> inPlace(static_cast<size_t>(c.Channels));
        for (int32_t i = 0; i < c.Channels; ++i)
            inPlace[static_cast<size_t>(i)] = i;
        EXPECT_EQ(ToneOrder(decoded, c.Channels, 44100), inPlace) << c.Channels;
    }
}

// 5.1 with its surround pair at the sides takes the rear channels; a layout Vorbis has no place for is
// refused with its mask.
TEST_F(VorbisLayoutTest, ChannelMasksTheEncoderTakesAndRefuses) {
    // 0x60F is the four bits of 0x0F plus the side pair 0x200 and 0x400, where the usual 5.1 mask
    // 0x3F has the rear pair 0x10 and 0x20. The expected order is the one six channels get without
    // a mask.
    const std::vector<uint8_t> sides = Encode(6, 44100, 22050, 0, 0x60F);
    EXPECT_EQ(ToneOrder(DecodeRaw(sides), 6, 44100), (std::vector<int32_t>{0, 2, 1, 4, 5, 3}));

    auto* pcm = new TMaskedSource(&Owner, SineFrames(4410, 4, 44100, 440), 4, 44100);
    // Four bits for four channels, so count and mask agree and the layout alone is the reason for
    // the refusal. Four channels with a mask of 0 are encoded in the test before this one.
    pcm->Mask = 0x0F; // L R C LFE
    auto* out = new TVorbisOut(&Owner);
    TMemoryStream stream;
    out->AssignOutputStream(&stream);
    const TRunResult run = RunToEnd(*out, *pcm);
    EXPECT_FALSE(run.Done);
    EXPECT_EQ(run.Error,
              "The Ogg Vorbis encoder takes the speaker layouts Vorbis defines; the input's 4 channels "
              "have the channel mask 0xF");
}

// Every link decodes, in the first link's layout and at its rate: a mono link is spread to both channels,
// a stereo link mixed to one, a link of another rate resampled.
TEST_F(VorbisLayoutTest, ChainedLinksAllDecodeInTheFirstLinksLayout) {
    struct TLink {
        int32_t Channels;
        int32_t Rate;
        int32_t Serial;
    };
    struct TCase {
        const char* Name;
        std::vector<TLink> Links;
    };
    const std::vector<TCase> cases{
        // Links sharing a serial number look like one link to the library.
        {"one serial number", {{2, 44100, 0}, {2, 44100, 0}, {2, 44100, 0}}},
        {"one serial number, mono", {{1, 44100, 0}, {1, 44100, 0}}},
        {"a serial number each", {{2, 44100, 1}, {2, 44100, 2}, {2, 44100, 3}}},
        {"a mono link in a stereo chain", {{2, 44100, 1}, {1, 44100, 2}, {2, 44100, 3}}},
        {"a stereo link in a mono chain", {{1, 44100, 1}, {2, 44100, 2}}},
        {"a link of half the rate", {{2, 44100, 1}, {2, 22050, 2}, {2, 44100, 3}}},
        {"a last link of another rate", {{2, 44100, 1}, {2, 48000, 2}}},
        {"a mono link of another rate", {{2, 44100, 1}, {1, 32000, 2}}},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> chain;
        // Counted in frames of the output, not of the link. Each first link here runs at 44100 Hz,
        // so half a second adds 22050 whatever the link's own rate: 11025 frames at 22050 Hz come
        // out as 22050.
        double expected = 0;
        for (const TLink& link : c.Links) {
            // Half a second each.
            const std::vector<uint8_t> bytes = Encode(link.Channels, link.Rate, link.Rate / 2, link.Serial);
            chain.insert(chain.end(), bytes.begin(), bytes.end());
            expected += 22050;
        }
        TVorbisIn* reader = nullptr;
        const std::vector<int16_t> decoded = Decode(chain, reader);
        const int32_t channels = c.Links.front().Channels;
        EXPECT_EQ(reader->Channels(), channels) << c.Name;
        EXPECT_EQ(reader->SampleRate(), 44100) << c.Name;
        const auto frames = static_cast<double>(decoded.size()) / channels;
        // 2048 frames are less than a tenth of a link, so a dropped or doubled link fails while
        // small differences at the joins and from resampling pass.
        EXPECT_NEAR(frames, expected, 2048) << c.Name;
        // The last link plays its tones at their own pitch, the first channel's on the first channel.
        const std::vector<int16_t> last(decoded.end() - 8192 * channels, decoded.end() - 2048 * channels);
        // The window covers 6144 frames and stops 2048 short of the end. It begins 8192 frames
        // before the end, well inside the last link's 22050 or so.
        EXPECT_EQ(ToneOrder(last, channels, 44100)[0], 0) << c.Name;
        // A second tone is there to find only if the last link had two channels itself. A mono
        // link spread to stereo has 300 Hz on both sides.
        if (c.Links.back().Channels == channels && channels == 2) {
            EXPECT_EQ(ToneOrder(last, 2, 44100)[1], 1) << c.Name;
        }
    }
}

TEST_F(VorbisLayoutTest, ChainsThatCannotBeJoinedAreRefusedWithTheirReason) {
    struct TCase {
        int32_t FirstChannels, FirstRate, SecondChannels, SecondRate;
        std::string Reason;
    };
    // Mono and stereo can be turned into each other, two and six channels cannot. The second row
    // has equal channel counts, so the rate alone causes the refusal.
    const std::vector<TCase> cases{
        {2, 44100, 6, 44100,
         "chains Ogg Vorbis streams of 2 channels and 6 channels, which cannot be joined"},
        {6, 44100, 6, 22050,
         "chains Ogg Vorbis streams of 6 channels at 44100 and 22050 Hz; surround links of another rate "
         "cannot "
         "be joined"},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> chain = Encode(c.FirstChannels, c.FirstRate, 8192, 1);
        const std::vector<uint8_t> second = Encode(c.SecondChannels, c.SecondRate, 8192, 2);
        chain.insert(chain.end(), second.begin(), second.end());
        Stream = MemoryStreamOf(chain);
        auto* reader = new TVorbisIn(&Owner);
        reader->AssignInputStream(Stream.get());
        // Asking for a property of a refused stream gives 0 and does not throw. The reason comes
        // out as an exception from BeginReading.
        EXPECT_EQ(reader->Channels(), 0);
        try {
            reader->BeginReading();
            // Reached only if BeginReading returned normally. Without it the test would pass when
            // nothing is thrown.
            ADD_FAILURE() << "no error";
        } catch (const EAudioException& E) {
            EXPECT_EQ(E.Message(), "The Ogg Vorbis stream " + c.Reason);
        }
    }
}

// Rewrites every page's granule position and mends its checksum.
std::vector<uint8_t> WithGranules(std::vector<uint8_t> Bytes, int64_t (*Granule)(int64_t Old, bool Last)) {
    // The pages are listed before a byte is changed. The rewriting keeps their lengths, so the
    // offsets stay right throughout the loop.
    const std::vector<TOggPage> pages = OggPages(Bytes);
    for (size_t p = 0; p < pages.size(); ++p) {
        const TOggPage& page = pages[p];
        if (page.Granule == 0)
            continue; // the header pages
        const auto granule = static_cast<uint64_t>(Granule(page.Granule, p + 1 == pages.size()));
        // The granule position takes bytes 6 to 13 of an Ogg page header, lowest byte first.
        // Adding 1 << 40 therefore changes byte 11.
        uint8_t* header = Bytes.data() + page.Offset;
        for (int b = 0; b < 8; ++b)
            header[6 + b] = static_cast<uint8_t>(granule >> (8 * b));
        // The header is 27 fixed bytes and a segment table whose length is in byte 26; the rest of
        // the page is body. The checksum covers both parts, and libogg drops a page whose checksum
        // does not match, so the reader would never see the new position.
        ogg_page og{};
        og.header = header;
        og.header_len = 27 + header[26];
        og.body = header + og.header_len;
        og.body_len = static_cast<long>(page.Length) - og.header_len;
        ogg::ogg_page_checksum_set(&og);
    }
    return Bytes;
}

TEST_F(VorbisLayoutTest, AbsurdGranulePositionsStillDecodeToTheEnd) {
    constexpr int32_t Frames = 44100;
    const std::vector<uint8_t> bytes = Encode(2, 44100, Frames);
    struct TCase {
        const char* Name;
        int64_t (*Granule)(int64_t Old, bool Last);
    };
    // 1 << 61 stereo frames of four bytes each would be 1 << 63 bytes, one more than a signed
    // 64-bit count can hold. In Ogg, -1 says that no packet ends on the page. The second case
    // shifts all audio pages alike, so their distances from one another stay true.
    const std::vector<TCase> cases{
        {"a last page far beyond the audio",
         [](int64_t Old, bool Last) { return Last ? int64_t{1} << 61 : Old; }},
        {"every page far beyond the audio", [](int64_t Old, bool) { return Old + (int64_t{1} << 40); }},
        {"a last page that says none", [](int64_t Old, bool Last) { return Last ? int64_t{-1} : Old; }},
    };
    for (const TCase& c : cases) {
        TVorbisIn* reader = nullptr;
        const std::vector<int16_t> decoded = Decode(WithGranules(bytes, c.Granule), reader);
        EXPECT_NEAR(static_cast<double>(decoded.size()) / 2, Frames, 2048) << c.Name;
        EXPECT_EQ(ToneOrder(decoded, 2, 44100), (std::vector<int32_t>{0, 1})) << c.Name;
    }
}

TEST(VorbisClaimedLength, CountsPastTwoGigabytesAndRefusesTheImpossible) {
    struct TCase {
        int64_t Frames;
        int32_t Channels;
        int64_t RawBytes;
        int64_t Bytes;
    };
    // A believable claim gives frames * channels * 2: 441000 stereo frames are 1764000 bytes. A
    // negative or impossible one gives -1. The last two rows lie on either side of the limit for
    // 100000 raw bytes in mono: 409600000 frames are counted, 409604096 are refused.
    const std::vector<TCase> cases{
        {441000, 2, 100000, 1764000},
        // Three hours and a half of CD audio: past 2^31 bytes, as 64-bit counts.
        {int64_t{1} << 29, 2, int64_t{1} << 27, int64_t{1} << 31},
        {int64_t{1} << 31, 8, int64_t{1} << 30, int64_t{1} << 35},
        {-1, 2, 100000, -1},
        {int64_t{1} << 61, 2, 100000, -1},
        {4096 * 100001LL, 1, 100000, -1},
        {4096 * 100000LL, 1, 100000, 2 * 4096 * 100000LL},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClaimedPcmBytes(c.Frames, c.Channels, c.RawBytes), c.Bytes) << c.Frames;
}

} // namespace
